// SPDX-License-Identifier: Apache-2.0
#include "records/record_arrays.h"

#include <cstdint>
#include <cstring>

namespace velmozel::workbench {

using velmozel::ElemSize;
using velmozel::ElemType;
using velmozel::FieldLayout;
using velmozel::RecordLayout;

namespace {

// A table used as `rows_field` rows of `columns_field` entries, packed row by row from its start.
struct GridRule {
    const char* slot;
    const char* table;
    const char* rows_field;
    const char* columns_field;
};

constexpr GridRule kGrids[] = {
    {"obgrid", "table_0", "grid_height", "grid_width"},
    {"obgrid", "table_1", "grid_height", "grid_width"},
    {"obgrid", "table_2", "grid_height", "grid_width"},
    {"obgrid", "table_3", "grid_height", "grid_width"},
    {"shd", "tables[0]", "table_height", "table_width"},
    {"shd", "tables[1]", "table_height", "table_width"},
    {"shd", "tables[2]", "table_height", "table_width"},
    {"shd", "tables[3]", "table_height", "table_width"},
    {"ae", "weights", "grid_height", "grid_width"},
    {"rgbir", "weight_map_0", "grid_height", "grid_width"},
    {"rgbir", "weight_map_1", "grid_height", "grid_width"},
    {"rgbir", "weight_map_2", "grid_height", "grid_width"},
};

// A field of fixed shape.
struct FixedRule {
    const char* slot;
    const char* field;
    std::vector<size_t> shape;
};

const std::vector<FixedRule>& FixedRules() {
    static const std::vector<FixedRule> rules = {
        {"rgbpp", "ccm.matrix", {3, 3}},          {"rgbpp", "csc.matrix", {3, 3}},
        {"vhdr", "csc_inverse", {3, 3}},          {"vhdr", "csc_matrix", {3, 3}},
        {"ae", "conversion_matrix", {4, 4}},      {"yuvp2", "tcc.macc_table.entries", {16, 2, 2}},
        {"yuvp1_b0", "yuvp1_yds.coeffs", {2, 4}}, {"yuvp1_c0", "yuvp1_yds.coeffs", {2, 4}},
        {"yuvp2", "yuvp2_yds.coeffs", {2, 4}},    {"rgbpp", "cds.coeffs", {2, 4}},
        {"vhdr", "cds.coeffs", {2, 4}},
    };
    return rules;
}

// Per-channel tables stacked under one name, channel first.
struct StackRule {
    const char* slot;
    const char* name;
    std::vector<const char*> parts;
};

const std::vector<StackRule>& StackRules() {
    static const std::vector<StackRule> rules = {
        {"lin", "curve_lut", {"curve_lut_GR", "curve_lut_R", "curve_lut_B", "curve_lut_GB"}},
        {"obgrid", "tables", {"table_0", "table_1", "table_2", "table_3"}},
        {"shd", "tables", {"tables[0]", "tables[1]", "tables[2]", "tables[3]"}},
        {"rgbir", "weight_maps", {"weight_map_0", "weight_map_1", "weight_map_2"}},
    };
    return rules;
}

const FieldLayout* FindField(const RecordLayout& layout, const std::string& name) {
    for (size_t f = 0; f < layout.field_count; ++f) {
        if (name == layout.fields[f].name) return &layout.fields[f];
    }
    return nullptr;
}

// A size field's value (an unsigned integer of any width); 0 when it is missing or not an integer.
size_t SizeValue(const RecordLayout& layout, const void* record, const char* name) {
    const FieldLayout* f = FindField(layout, name);
    if (f == nullptr || f->count != 1) return 0;
    const auto* p = static_cast<const unsigned char*>(record) + f->offset;
    switch (f->type) {
        case ElemType::u8:
            return *p;
        case ElemType::u16: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case ElemType::u32: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default:
            return 0;
    }
}

std::vector<size_t> ShapeOf(const RecordLayout& layout, const FieldLayout& field, const void* record) {
    if (field.count == 1) return {};
    const std::string slot = layout.slot;
    for (const GridRule& g : kGrids) {
        if (slot != g.slot || std::strcmp(field.name, g.table) != 0) continue;
        const size_t rows = SizeValue(layout, record, g.rows_field);
        const size_t columns = SizeValue(layout, record, g.columns_field);
        if (rows > 0 && columns > 0 && rows * columns <= field.count) return {rows, columns};
        return {field.count};
    }
    for (const FixedRule& r : FixedRules()) {
        size_t elements = 1;
        for (size_t d : r.shape) elements *= d;
        if (slot == r.slot && field.name == std::string(r.field) && elements == field.count) return r.shape;
    }
    return {field.count};
}

}  // namespace

size_t RecordArray::PartElements() const {
    size_t n = 1;
    for (size_t i = parts.size() > 1 ? 1 : 0; i < shape.size(); ++i) n *= shape[i];
    return n;
}

std::vector<RecordArray> RecordArrays(const RecordLayout& layout, const void* record) {
    std::vector<RecordArray> arrays;
    arrays.reserve(layout.field_count + 1);
    for (size_t f = 0; f < layout.field_count; ++f) {
        const FieldLayout& field = layout.fields[f];
        arrays.push_back(RecordArray{field.name, field.type, ShapeOf(layout, field, record), {&field}});
    }
    for (const StackRule& s : StackRules()) {
        if (std::string(layout.slot) != s.slot) continue;
        RecordArray stack{s.name, ElemType::u8, {}, {}};
        std::vector<size_t> inner;
        for (const char* name : s.parts) {
            const FieldLayout* part = FindField(layout, name);
            if (part == nullptr) break;
            const std::vector<size_t> shape = ShapeOf(layout, *part, record);
            if (stack.parts.empty()) {
                stack.type = part->type;
                inner = shape;
            } else if (part->type != stack.type || shape != inner) {
                break;
            }
            stack.parts.push_back(part);
        }
        if (stack.parts.size() != s.parts.size()) continue;
        stack.shape.push_back(stack.parts.size());
        stack.shape.insert(stack.shape.end(), inner.begin(), inner.end());
        arrays.push_back(std::move(stack));
    }
    return arrays;
}

void CopyRecordArray(const RecordArray& array, const void* record, void* out) {
    const size_t bytes = array.PartElements() * ElemSize(array.type);
    auto* dst = static_cast<unsigned char*>(out);
    for (const FieldLayout* part : array.parts) {
        std::memcpy(dst, static_cast<const unsigned char*>(record) + part->offset, bytes);
        dst += bytes;
    }
}

}  // namespace velmozel::workbench
