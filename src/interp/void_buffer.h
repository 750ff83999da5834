// SPDX-License-Identifier: Apache-2.0
#pragma once

// Typed access to stored tuning arrays: element format (Type) and fixed-point shift (Precision).

#include <cstdint>
#include <cstring>

#include "interp/conversions.h"
#include "velmozel/export.h"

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

// Fixed-point precision code; codes 20..50 map to shifts (GetPrecShift), every other code means shift 0.
enum Precision : int {
    Precision_none = 0,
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

// Stores the result r of an interpolation as InterpMachine::Interpolate stores it: the integer part of
// r + 0.5 (saturated to 64 bits), its low `width` bytes.
inline void StoreInterpolated(double r, int width, void* data, long long index) {
    StoreLowBits(velmozel::AddHalfTruncate<int64_t>(r), width, data, index);
}

// The value an interpolation result r holds once stored for a destination of type t: stored as above in the
// type's store width, read back with the type's signedness. A stored value converts to what it becomes in
// the destination when read exactly at its node.
inline int64_t InterpolatedValue(int t, double r) {
    const ElementType& type = ElementTypeOf(t);
    unsigned char stored[4] = {0, 0, 0, 0};
    StoreInterpolated(r, type.store_width, stored, 0);
    return WithElementFormat(type.store_width, type.is_signed,
                             [&](auto zero) { return ReadElement<decltype(zero)>(stored, 0); });
}

// Fractional bits of precision codes 20..50 (VoidBuffer::GetPrecShift).
inline constexpr int kPrecShift[] = {2, 2, 4, 2, 14, 6, 16, 0, 13, 8, 6, 3, 3,  4,  4, 10,
                                     6, 4, 4, 4, 6,  5, 8,  4, 4,  0, 0, 8, 10, 15, 13};
inline constexpr int kFirstPrecCode = 20;
inline constexpr int kLastPrecCode = 50;
static_assert(sizeof(kPrecShift) / sizeof(kPrecShift[0]) == kLastPrecCode - kFirstPrecCode + 1,
              "one shift per precision code");

class VELMOZEL_API VoidBuffer {
  public:
    // A view on caller storage.
    VoidBuffer(int size, Type type, Precision prec, void* data)
        : size(size), btype(type), prec(prec), data(data), owns(false) {
        DescribeElements();
    }
    VoidBuffer(int size, Type type, Precision prec);  // owns size x width bytes
    ~VoidBuffer() {
        if (owns) delete[] static_cast<char*>(data);
    }
    VoidBuffer(const VoidBuffer&) = delete;
    VoidBuffer& operator=(VoidBuffer const& other);

    int Size() const { return size; }
    Type Btype() const { return btype; }
    Precision Prec() const { return prec; }
    void* Data() const { return data; }

    static int GetPrecShift(Precision prec) {
        if (prec < kFirstPrecCode || prec > kLastPrecCode) return 0;
        return kPrecShift[prec - kFirstPrecCode];
    }
    // The value times 2^shift, truncated, its low bits stored in the element.
    void SetBufferValue(float value, int index) {
        StoreLowBits(velmozel::Truncate<int64_t>(value * scale), width, data, index);
    }
    // The element divided by 2^shift. The division is made as a multiplication by 2^-shift (exact in
    // float for every shift): the exact results are equal and both are rounded once, so the two give the
    // same float.
    float GetBufferValue(int index) const {
        const int64_t v = WithElementFormat(
            width, is_signed, [&](auto zero) { return ReadElement<decltype(zero)>(data, index); });
        return static_cast<float>(v) * inverse_scale;
    }

  private:
    // What the element access takes of the type and precision, looked up once: the element width and
    // signedness, 2^shift and 2^-shift.
    void DescribeElements() {
        width = ElementTypeOf(btype).width;
        is_signed = ElementTypeOf(btype).is_signed;
        scale = static_cast<float>(1 << GetPrecShift(prec));
        inverse_scale = 1.0f / scale;
    }

    int size;
    Type btype;
    Precision prec;
    void* data;
    bool owns;
    int width = 4;
    bool is_signed = false;
    float scale = 1.0f;
    float inverse_scale = 1.0f;
};
