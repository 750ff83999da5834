// SPDX-License-Identifier: Apache-2.0
#pragma once

// The element types of the tuning format: the codes a stored array's type holds, what each means, and how
// elements of each are read and stored.

#include <cstdint>
#include <cstring>

// Element format of a stored array; the numeric codes are the stored values (kElementTypes describes each).
enum Type : int {
    Type_u32_0 = 0,
    Type_u32_1 = 1,
    Type_u32_2 = 2,
    Type_u8 = 3,
    Type_s16 = 4,
    Type_u16 = 5,
    Type_s16_6 = 6,
    Type_u16_7 = 7,
    Type_u8_8 = 8,
    Type_s16_9 = 9,
    Type_s8 = 10,
    Type_s8_11 = 11,
};

// What an element type code means: how its elements are stored and read, and how it is named.
struct ElementType {
    int code;
    int width;        // bytes per stored element
    bool is_signed;   // read as a signed integer of `width` bytes
    int64_t lo, hi;   // the integers an element holds
    int store_width;  // bytes per element InterpMachine::Interpolate writes when this is its output type
    // The name a tuning description gives the code; null for a code written as its number (several codes
    // share a format, and a name stands for one code only).
    const char* name;
    const char* label;  // the format, for people: "u8", "s16", ...
};

// Every code the format defines, in code order. Any other code is read as unsigned 32-bit (kUnknownType).
inline constexpr ElementType kElementTypes[] = {
    {Type_u32_0, 4, false, 0, UINT32_MAX, 4, "u32", "u32"},
    {Type_u32_1, 4, false, 0, UINT32_MAX, 4, nullptr, "u32"},
    {Type_u32_2, 4, false, 0, UINT32_MAX, 4, nullptr, "u32"},
    {Type_u8, 1, false, 0, UINT8_MAX, 1, "u8", "u8"},
    {Type_s16, 2, true, INT16_MIN, INT16_MAX, 4, "s16", "s16"},
    {Type_u16, 2, false, 0, UINT16_MAX, 4, "u16", "u16"},
    {Type_s16_6, 2, true, INT16_MIN, INT16_MAX, 2, nullptr, "s16"},
    {Type_u16_7, 2, false, 0, UINT16_MAX, 2, nullptr, "u16"},
    {Type_u8_8, 1, false, 0, UINT8_MAX, 4, nullptr, "u8"},
    {Type_s16_9, 2, true, INT16_MIN, INT16_MAX, 4, nullptr, "s16"},
    {Type_s8, 1, true, INT8_MIN, INT8_MAX, 1, "s8", "s8"},
    {Type_s8_11, 1, true, INT8_MIN, INT8_MAX, 4, nullptr, "s8"},
};
inline constexpr int kElementTypeCount = static_cast<int>(sizeof(kElementTypes) / sizeof(kElementTypes[0]));
inline constexpr ElementType kUnknownType = {-1, 4, false, 0, UINT32_MAX, 4, nullptr, "u32"};

// The description of code t: its row, or kUnknownType for a code the format does not define.
constexpr ElementType const& ElementTypeOf(int t) {
    return t >= 0 && t < kElementTypeCount ? kElementTypes[t] : kUnknownType;
}

namespace element_type_checks {
constexpr bool RowsInCodeOrder() {
    for (int i = 0; i < kElementTypeCount; ++i)
        if (kElementTypes[i].code != i) return false;
    return true;
}
static_assert(RowsInCodeOrder(), "kElementTypes is indexed by code");
}  // namespace element_type_checks

// Width in bytes of one element of type t.
inline int TypeWidth(Type t) {
    return ElementTypeOf(t).width;
}

// Calls f with a value-initialised T, T being the C++ type of an element `width` bytes wide and signed or
// not (an ElementType's width and is_signed), and returns its result.
template <class F>
inline auto WithElementFormat(int width, bool is_signed, F&& f) {
    switch (width) {
        case 1:
            return is_signed ? f(int8_t{}) : f(uint8_t{});
        case 2:
            return is_signed ? f(int16_t{}) : f(uint16_t{});
        default:
            return f(uint32_t{});
    }
}

// Calls f with a value-initialised T, T being the C++ type of an element of type t, and returns its result.
// Loops that read many elements of one type choose the type once with it.
template <class F>
inline auto WithElementType(Type t, F&& f) {
    ElementType const& e = ElementTypeOf(t);
    return WithElementFormat(e.width, e.is_signed, f);
}

// Element `index` of an array of elements of type T (see WithElementType), at any byte position.
template <class T>
inline int64_t ReadElement(void const* data, long long index) {
    T v;
    std::memcpy(&v, static_cast<char const*>(data) + index * static_cast<long long>(sizeof(T)), sizeof(T));
    return v;
}

// Element `index` of an array of type t, read with its width and signedness and no precision scaling.
inline int64_t ReadTypedElement(Type t, void const* data, long long index) {
    return WithElementType(t, [&](auto zero) { return ReadElement<decltype(zero)>(data, index); });
}

// Stores the low `width` bytes (1, 2 or 4) of v into element `index` of an array of elements that wide.
inline void StoreLowBits(int64_t v, int width, void* data, long long index) {
    // Conversion to an unsigned type keeps the low bits.
    auto store = [&](auto bits) {
        std::memcpy(static_cast<char*>(data) + index * static_cast<long long>(sizeof(bits)), &bits,
                    sizeof(bits));
    };
    const uint64_t bits = static_cast<uint64_t>(v);
    switch (width) {
        case 1:
            store(static_cast<uint8_t>(bits));
            break;
        case 2:
            store(static_cast<uint16_t>(bits));
            break;
        default:
            store(static_cast<uint32_t>(bits));
            break;
    }
}
