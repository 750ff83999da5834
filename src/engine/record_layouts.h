// SPDX-License-Identifier: Apache-2.0
#pragma once

// Descriptions of the kernel configuration records: for each record, its fields with byte offset, element
// type and element count. The command-line tool prints records as named fields from them, and the tests read
// them instead of spelling each record out again.
//
// Fields of embedded sub-records are listed under their path ("ccm.matrix", "transform[1].beta"); reserved
// bytes are listed as fields too, so that a table accounts for every byte except alignment padding.
//
// Each field states the shape its elements have as an array: a field of one element is a scalar, a field of
// several is flat unless its row gives it a fixed shape (a colour matrix 3 x 3) or a grid (a shading table as
// rows x columns of the part that two size fields of the record say is used). A record's stacks name the
// per-channel tables that front ends show as one array, channel first.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "kernels/record_field.h"

namespace velmozel {

inline constexpr size_t kMaxStackParts = 4;

// Per-channel fields of one type and shape shown as one array under a name of its own, channel first.
struct FieldStack {
    const char* name;              // "curve_lut", "tables", ...
    size_t parts[kMaxStackParts];  // the fields, as indices into the record's field list
    size_t part_count;
};

struct RecordLayout {
    const char* slot;       // zel_output slot name, or "vhdr" for the xo_cp_output record
    const char* type_name;  // the record's type
    size_t size;            // bytes
    const FieldLayout* fields;
    size_t field_count;
    const FieldStack* stacks;
    size_t stack_count;
};

// The fields and stacks of record type R (one specialisation per kernel configuration record).
struct RecordFields {
    const FieldLayout* fields;
    size_t count;
    const FieldStack* stacks;
    size_t stack_count;
};
template <class R>
RecordFields FieldsOf();

// Every record, in zel_output slot order, then "vhdr" (from the kernel table, engine/kernel_table.h).
const std::vector<RecordLayout>& AllRecordLayouts();

// The record published in the given slot ("lin", "obgrid", ..., "rgbir", "vhdr"); null for an unknown name.
const RecordLayout* FindRecordLayout(const std::string& slot);

namespace detail {

// `field` with the fixed shape `dims` (outer first), which must hold exactly its elements. (A table that
// breaks a rule fails to compile: its initialiser would throw.)
constexpr FieldLayout WithShape(FieldLayout field, std::initializer_list<size_t> dims) {
    if (dims.size() < 2 || dims.size() > kMaxFieldAxes) throw "a fixed shape has 2 or 3 axes";
    size_t elements = 1;
    size_t axis = 0;
    field.shape = FieldShape{ShapeKind::kFixed, {}, {}, {}};
    for (size_t d : dims) {
        elements *= d;
        field.shape.dims[axis++] = d;
    }
    if (elements != field.count) throw "a fixed shape holds the field's elements exactly";
    return field;
}

// `field` as a grid of rows x columns that the size fields `rows` and `columns` give.
constexpr FieldLayout AsGrid(FieldLayout field, const FieldLayout& rows, const FieldLayout& columns) {
    for (const FieldLayout* size : {&rows, &columns}) {
        if (size->count != 1) throw "a grid's size field is a scalar";
        if (size->type != ElemType::u8 && size->type != ElemType::u16 && size->type != ElemType::u32)
            throw "a grid's size field is unsigned";
    }
    if (field.count < 2) throw "a grid has several elements";
    field.shape = FieldShape{ShapeKind::kGrid, {}, {rows.offset, rows.type}, {columns.offset, columns.type}};
    return field;
}

constexpr bool SameName(const char* a, const char* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr bool SameShape(const FieldShape& a, const FieldShape& b) {
    if (a.kind != b.kind) return false;
    for (size_t i = 0; i < kMaxFieldAxes; ++i) {
        if (a.dims[i] != b.dims[i]) return false;
    }
    return a.rows.offset == b.rows.offset && a.rows.type == b.rows.type &&
           a.columns.offset == b.columns.offset && a.columns.type == b.columns.type;
}

// The stack `name` of the fields named `parts` of the list `fields`, which must all be there and of one
// element type, count and shape.
template <size_t N>
constexpr FieldStack Stack(const FieldLayout (&fields)[N], const char* name,
                           std::initializer_list<const char*> parts) {
    if (parts.size() < 2 || parts.size() > kMaxStackParts) throw "a stack has 2 to 4 parts";
    FieldStack stack{name, {}, 0};
    for (const char* part : parts) {
        size_t index = N;
        for (size_t f = 0; f < N; ++f) {
            if (SameName(fields[f].name, part)) index = f;
        }
        if (index == N) throw "a stack's part is a field of the record";
        const FieldLayout& first = fields[stack.part_count == 0 ? index : stack.parts[0]];
        const FieldLayout& field = fields[index];
        if (field.type != first.type || field.count != first.count || !SameShape(field.shape, first.shape))
            throw "a stack's parts are of one type and shape";
        stack.parts[stack.part_count++] = index;
    }
    return stack;
}

}  // namespace detail
}  // namespace velmozel

// A field entry with the fixed shape of the axes that follow (outer first): VELMOZEL_SHAPED(F(ccm.matrix), 3,
// 3).
#define VELMOZEL_SHAPED(field, ...) ::velmozel::detail::WithShape(field, {__VA_ARGS__})

// The entry for member of record type T as a grid of `rows` x `columns`, two size members of T.
#define VELMOZEL_GRID(T, member, rows, columns) \
    ::velmozel::detail::AsGrid(VELMOZEL_FIELD(T, member), VELMOZEL_FIELD(T, rows), VELMOZEL_FIELD(T, columns))
