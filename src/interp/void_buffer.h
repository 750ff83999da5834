// SPDX-License-Identifier: Apache-2.0
#pragma once

// Typed access to stored tuning arrays: element format (Type) and fixed-point shift (Precision).

#include <cstdint>
#include <cstring>

#include "velmozel/export.h"

// Element format of a stored array; the numeric codes are the stored values.
//   0, 1, 2 and unknown: unsigned 32-bit; 3, 8: unsigned 8-bit; 4, 6, 9: signed 16-bit;
//   5, 7: unsigned 16-bit; 10, 11: signed 8-bit.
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

// Width in bytes of one element of type t.
VELMOZEL_API int TypeWidth(Type t);

// Calls f with a value-initialised T, T being the C++ type of an element of type t, and returns its result.
// Loops that read many elements of one type choose the type once with it.
template <class F>
inline auto WithElementType(Type t, F&& f) {
    switch (t) {
        case 3:
        case 8:
            return f(uint8_t{});
        case 4:
        case 6:
        case 9:
            return f(int16_t{});
        case 5:
        case 7:
            return f(uint16_t{});
        case 10:
        case 11:
            return f(int8_t{});
        default:
            return f(uint32_t{});
    }
}

// Element `index` of an array of elements of type T (see WithElementType), at any byte position.
template <class T>
inline int64_t ReadElement(void const* data, long long index) {
    T v;
    std::memcpy(&v, static_cast<char const*>(data) + index * static_cast<long long>(sizeof(T)), sizeof(T));
    return v;
}

// Element `index` of an array of type t, read with its width and signedness and no precision scaling.
VELMOZEL_API int64_t ReadTypedElement(Type t, void const* data, long long index);

// Stores the low `width` bytes (1, 2 or 4) of v into element `index` of an array of elements that wide.
VELMOZEL_API void StoreLowBits(int64_t v, int width, void* data, long long index);

class VELMOZEL_API VoidBuffer {
  public:
    VoidBuffer(int size, Type type, Precision prec, void* data);  // a view on caller storage
    VoidBuffer(int size, Type type, Precision prec);              // owns size x width bytes
    ~VoidBuffer();
    VoidBuffer(const VoidBuffer&) = delete;
    VoidBuffer& operator=(VoidBuffer const& other);

    int Size() const { return size; }
    Type Btype() const { return btype; }
    Precision Prec() const { return prec; }
    void* Data() const { return data; }

    static int GetPrecShift(Precision prec);
    void SetBufferValue(float value, int index);
    float GetBufferValue(int index) const;

  private:
    int size;
    Type btype;
    Precision prec;
    void* data;
    bool owns;
};
