// SPDX-License-Identifier: Apache-2.0
#pragma once

// Typed access to stored tuning arrays: element format (Type, tuning/element_types.h) and fixed-point
// shift (Precision).

#include <cstdint>
#include <cstring>

#include "tuning/conversions.h"
#include "tuning/element_types.h"
#include "velmozel/export.h"

// Fixed-point precision code; codes 20..50 map to shifts (GetPrecShift), every other code means shift 0.
enum Precision : int {
    Precision_none = 0,
};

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
