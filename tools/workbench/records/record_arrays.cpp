// SPDX-License-Identifier: Apache-2.0
#include "records/record_arrays.h"

#include <cstdint>
#include <cstring>

namespace velmozel::workbench {

using velmozel::ElemSize;
using velmozel::ElemType;
using velmozel::FieldLayout;
using velmozel::RecordLayout;
using velmozel::ShapeKind;

namespace {

// A size field's value.
size_t SizeValue(const velmozel::SizeField& size, const void* record) {
    const auto* p = static_cast<const unsigned char*>(record) + size.offset;
    switch (size.type) {
        case ElemType::u8:
            return *p;
        case ElemType::u16: {
            uint16_t v;
            // Copied rather than read through a cast pointer, because `p` is only a byte position
            // and need not be aligned for the type.
            std::memcpy(&v, p, 2);
            return v;
        }
        case ElemType::u32: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default:  // (the layouts give unsigned size fields only)
            return 0;
    }
}

// The shape of `field` in `record`, as its layout row states it.
std::vector<size_t> ShapeOf(const FieldLayout& field, const void* record) {
    const velmozel::FieldShape& shape = field.shape;
    switch (shape.kind) {
        case ShapeKind::kScalar:
            return {};
        case ShapeKind::kFlat:
            return {field.count};
        case ShapeKind::kFixed: {
            std::vector<size_t> dims;
            // Entries of 0 are unused places in `dims`: {3, 3, 0} gives a 3 x 3 shape.
            for (size_t d : shape.dims)
                if (d != 0) dims.push_back(d);
            return dims;
        }
        case ShapeKind::kGrid: {
            const size_t rows = SizeValue(shape.rows, record);
            const size_t columns = SizeValue(shape.columns, record);
            // With 17 rows, 20 columns and a field of 1024 elements, 340 fit and the shape is {17,
            // 20}. The bound keeps CopyRecordArray from reading past the field when the sizes in
            // the record are too large.
            if (rows > 0 && columns > 0 && rows * columns <= field.count) return {rows, columns};
            return {field.count};
        }
    }
    return {field.count};
}

}  // namespace

size_t RecordArray::PartElements() const {
    size_t n = 1;
    // In a stack of several parts the first dimension counts the parts, so it is skipped: {4, 17,
    // 20} gives 340. A scalar has no dimensions and keeps the 1.
    for (size_t i = parts.size() > 1 ? 1 : 0; i < shape.size(); ++i) n *= shape[i];
    return n;
}

std::vector<RecordArray> RecordArrays(const RecordLayout& layout, const void* record) {
    std::vector<RecordArray> arrays;
    arrays.reserve(layout.field_count + layout.stack_count);
    for (size_t f = 0; f < layout.field_count; ++f) {
        const FieldLayout& field = layout.fields[f];
        arrays.push_back(RecordArray{field.name, field.type, ShapeOf(field, record), {&field}});
    }
    for (size_t s = 0; s < layout.stack_count; ++s) {
        const velmozel::FieldStack& stack = layout.stacks[s];
        const FieldLayout& first = layout.fields[stack.parts[0]];
        RecordArray array{stack.name, first.type, {stack.part_count}, {}};
        // The first part stands for all of them. Every part of a stack must share its type and
        // shape, since CopyRecordArray takes the same number of bytes from each.
        const std::vector<size_t> inner = ShapeOf(first, record);
        array.shape.insert(array.shape.end(), inner.begin(), inner.end());
        // These point into `layout.fields`, so the layout must outlive the arrays.
        for (size_t p = 0; p < stack.part_count; ++p) array.parts.push_back(&layout.fields[stack.parts[p]]);
        arrays.push_back(std::move(array));
    }
    return arrays;
}

void CopyRecordArray(const RecordArray& array, const void* record, void* out) {
    const size_t bytes = array.PartElements() * ElemSize(array.type);
    auto* dst = static_cast<unsigned char*>(out);
    for (const FieldLayout* part : array.parts) {
        // Two 3 x 3 parts of f32 take 36 bytes each, the second landing at `out` + 36. For a grid
        // only the leading rows x columns elements are taken.
        std::memcpy(dst, static_cast<const unsigned char*>(record) + part->offset, bytes);
        dst += bytes;
    }
}

}  // namespace velmozel::workbench
