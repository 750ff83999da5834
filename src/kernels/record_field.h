// SPDX-License-Identifier: Apache-2.0
#pragma once

// A field of a kernel configuration record: its name (its path in the record), byte offset, element type and
// element count, resolved by the compiler from the record's declaration (VELMOZEL_FIELD). The rows of the
// tuned reads name the field each fills with one; the record layouts (engine/record_layouts.h) list every
// field of every record with them.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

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
