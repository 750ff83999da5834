// SPDX-License-Identifier: Apache-2.0
#pragma once

// A field of a kernel configuration record: its name (its path in the record), byte offset, element type,
// element count and the shape of its elements as an array, resolved by the compiler from the record's
// declaration (VELMOZEL_FIELD; the record layouts give a field a fixed or grid shape). The rows of the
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

// An unsigned scalar field of a record that gives a size of another field's grid.
struct SizeField {
    size_t offset;  // bytes from the start of the record
    ElemType type;  // u8, u16 or u32
};

// The shape of a field's elements as an array.
enum class ShapeKind : uint8_t {
    kScalar,  // one element
    kFlat,    // one axis of every element
    kFixed,   // the axes `dims`, outer first
    kGrid,    // `rows` x `columns` as the record's size fields give them; flat when they give no used part
              // (a size of 0, or more elements than the field holds)
};

inline constexpr size_t kMaxFieldAxes = 3;

struct FieldShape {
    ShapeKind kind;
    size_t dims[kMaxFieldAxes];  // kFixed: the axes, outer first, 0 past the last
    SizeField rows;              // kGrid
    SizeField columns;           // kGrid
};

struct FieldLayout {
    const char* name;
    size_t offset;  // bytes from the start of the record
    ElemType type;
    size_t count;  // elements; 1 for a scalar
    FieldShape shape;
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

// The shape a field has unless its row says otherwise: a scalar, or flat.
constexpr FieldShape PlainShape(size_t count) {
    return FieldShape{count == 1 ? ShapeKind::kScalar : ShapeKind::kFlat, {}, {}, {}};
}

// A field whose element type follows from its declaration (a scalar or an array of scalars), scalar or flat.
template <class Declared>
constexpr FieldLayout MakeField(const char* name, size_t offset) {
    using Member = std::remove_reference_t<Declared>;
    using Elem = std::remove_all_extents_t<Member>;
    constexpr size_t count = sizeof(Member) / sizeof(Elem);
    return FieldLayout{name, offset, ElemTypeOf<Elem>::value, count, PlainShape(count)};
}

// A field of structured elements described as a run of scalars of the given type, scalar or flat.
template <class Declared>
constexpr FieldLayout MakeFieldAs(const char* name, size_t offset, ElemType type) {
    using Member = std::remove_reference_t<Declared>;
    static_assert(std::is_standard_layout<Member>::value, "plain data only");
    const size_t count = sizeof(Member) / ElemSize(type);
    return FieldLayout{name, offset, type, count, PlainShape(count)};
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
