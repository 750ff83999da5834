// SPDX-License-Identifier: Apache-2.0
#include "interp/void_buffer.h"

#include <cstring>

#include "interp/conversions.h"

namespace {

// Fractional bits of precision codes 20..50.
constexpr int kPrecShift[] = {2, 2, 4, 2, 14, 6, 16, 0, 13, 8, 6, 3, 3,  4,  4, 10,
                              6, 4, 4, 4, 6,  5, 8,  4, 4,  0, 0, 8, 10, 15, 13};
constexpr int kFirstPrecCode = 20;
constexpr int kLastPrecCode = 50;
static_assert(sizeof(kPrecShift) / sizeof(kPrecShift[0]) == kLastPrecCode - kFirstPrecCode + 1,
              "one shift per precision code");

template <class T>
T Load(void const* data, long long index) {
    T v;
    std::memcpy(&v, static_cast<char const*>(data) + index * static_cast<long long>(sizeof(T)), sizeof(T));
    return v;
}

template <class T>
void Store(T v, void* data, long long index) {
    std::memcpy(static_cast<char*>(data) + index * static_cast<long long>(sizeof(T)), &v, sizeof(T));
}

}  // namespace

int TypeWidth(Type t) {
    return ElementTypeOf(t).width;
}

int64_t ReadTypedElement(Type t, void const* data, long long index) {
    return WithElementType(t, [&](auto zero) { return ReadElement<decltype(zero)>(data, index); });
}

void StoreLowBits(int64_t v, int width, void* data, long long index) {
    // Conversion to an unsigned type keeps the low bits.
    const uint64_t bits = static_cast<uint64_t>(v);
    switch (width) {
        case 1:
            Store(static_cast<uint8_t>(bits), data, index);
            break;
        case 2:
            Store(static_cast<uint16_t>(bits), data, index);
            break;
        default:
            Store(static_cast<uint32_t>(bits), data, index);
            break;
    }
}

VoidBuffer::VoidBuffer(int size, Type type, Precision prec, void* data)
    : size(size), btype(type), prec(prec), data(data), owns(false) {}

VoidBuffer::VoidBuffer(int size, Type type, Precision prec)
    : size(size),
      btype(type),
      prec(prec),
      data(size > 0 ? new char[static_cast<size_t>(size) * TypeWidth(type)]() : nullptr),
      owns(true) {}

VoidBuffer::~VoidBuffer() {
    if (owns) delete[] static_cast<char*>(data);
}

VoidBuffer& VoidBuffer::operator=(VoidBuffer const& other) {
    if (this == &other) return *this;
    size = other.size;
    btype = other.btype;
    prec = other.prec;
    if (other.data == nullptr) {
        // An owned allocation stays owned and is freed by the destructor only through `data`: release it.
        if (owns) delete[] static_cast<char*>(data);
        data = nullptr;
    } else if (other.size > 0) {
        std::memcpy(data, other.data, static_cast<size_t>(other.size) * TypeWidth(other.btype));
    }
    return *this;
}

int VoidBuffer::GetPrecShift(Precision prec) {
    if (prec < kFirstPrecCode || prec > kLastPrecCode) return 0;
    return kPrecShift[prec - kFirstPrecCode];
}

void VoidBuffer::SetBufferValue(float value, int index) {
    const float scaled = value * static_cast<float>(1 << GetPrecShift(prec));
    StoreLowBits(velmozel::Truncate<int64_t>(scaled), TypeWidth(btype), data, index);
}

float VoidBuffer::GetBufferValue(int index) const {
    const float raw = static_cast<float>(ReadTypedElement(btype, data, index));
    return raw / static_cast<float>(1 << GetPrecShift(prec));
}
