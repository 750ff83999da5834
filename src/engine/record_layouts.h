// SPDX-License-Identifier: Apache-2.0
#pragma once

// Descriptions of the kernel configuration records: for each record, its fields with byte offset, element
// type and element count. The command-line tool prints records as named fields from them, and the tests read
// them instead of spelling each record out again.
//
// Fields of embedded sub-records are listed under their path ("ccm.matrix", "transform[1].beta"); reserved
// bytes are listed as fields too, so that a table accounts for every byte except alignment padding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmozel {

enum class ElemType : uint8_t { u8, s8, u16, s16, u32, s32, f32 };

constexpr size_t ElemSize(ElemType type) {
    switch (type) {
        case ElemType::u8:
        case ElemType::s8:
            return 1;
        case ElemType::u16:
        case ElemType::s16:
            return 2;
        case ElemType::u32:
        case ElemType::s32:
        case ElemType::f32:
            return 4;
    }
    return 0;
}

// "u8", "s8", "u16", "s16", "u32", "s32" or "f32".
const char* ElemTypeName(ElemType type);

struct FieldLayout {
    const char* name;
    size_t offset;  // bytes from the start of the record
    ElemType type;
    size_t count;  // elements; 1 for a scalar
};

struct RecordLayout {
    const char* slot;       // zel_output slot name, or "vhdr" for the xo_cp_output record
    const char* type_name;  // the record's type
    size_t size;            // bytes
    const FieldLayout* fields;
    size_t field_count;
};

// The fields of record type R (one specialisation per kernel configuration record).
struct RecordFields {
    const FieldLayout* fields;
    size_t count;
};
template <class R>
RecordFields FieldsOf();

// Every record, in zel_output slot order, then "vhdr" (from the kernel table, engine/kernel_table.h).
const std::vector<RecordLayout>& AllRecordLayouts();

// The record published in the given slot ("lin", "obgrid", ..., "rgbir", "vhdr"); null for an unknown name.
const RecordLayout* FindRecordLayout(const std::string& slot);

namespace detail {

template <class E>
struct ElemTypeOf;
template <>
struct ElemTypeOf<uint8_t> : std::integral_constant<ElemType, ElemType::u8> {};
template <>
struct ElemTypeOf<int8_t> : std::integral_constant<ElemType, ElemType::s8> {};
template <>
struct ElemTypeOf<uint16_t> : std::integral_constant<ElemType, ElemType::u16> {};
template <>
struct ElemTypeOf<int16_t> : std::integral_constant<ElemType, ElemType::s16> {};
template <>
struct ElemTypeOf<uint32_t> : std::integral_constant<ElemType, ElemType::u32> {};
template <>
struct ElemTypeOf<int32_t> : std::integral_constant<ElemType, ElemType::s32> {};
template <>
struct ElemTypeOf<float> : std::integral_constant<ElemType, ElemType::f32> {};

// A field whose element type follows from its declaration (a scalar or an array of scalars).
template <class Declared>
constexpr FieldLayout MakeField(const char* name, size_t offset) {
    using Member = std::remove_reference_t<Declared>;
    using Elem = std::remove_all_extents_t<Member>;
    return FieldLayout{name, offset, ElemTypeOf<Elem>::value, sizeof(Member) / sizeof(Elem)};
}

// A field of structured elements described as a run of scalars of the given type.
template <class Declared>
constexpr FieldLayout MakeFieldAs(const char* name, size_t offset, ElemType type) {
    using Member = std::remove_reference_t<Declared>;
    static_assert(std::is_standard_layout<Member>::value, "plain data only");
    return FieldLayout{name, offset, type, sizeof(Member) / ElemSize(type)};
}

}  // namespace detail
}  // namespace velmozel

// One table entry for member (a path such as ccm.matrix) of record type T: name, offset and count all come
// from the declaration.
#define VELMOZEL_FIELD(T, member) \
    ::velmozel::detail::MakeField<decltype(std::declval<T&>().member)>(#member, offsetof(T, member))

// The same for a member whose elements are records or bit fields, described as scalars of the given type.
#define VELMOZEL_FIELD_AS(T, member, type)                                                             \
    ::velmozel::detail::MakeFieldAs<decltype(std::declval<T&>().member)>(#member, offsetof(T, member), \
                                                                         ::velmozel::ElemType::type)
