// SPDX-License-Identifier: Apache-2.0
#include "interp/void_buffer.h"

#include <cstring>

#include "tuning/conversions.h"

VoidBuffer::VoidBuffer(int size, Type type, Precision prec)
    : size(size),
      btype(type),
      prec(prec),
      data(size > 0 ? new char[static_cast<size_t>(size) * TypeWidth(type)]() : nullptr),
      owns(true) {
    DescribeElements();
}

VoidBuffer& VoidBuffer::operator=(VoidBuffer const& other) {
    if (this == &other) return *this;
    size = other.size;
    btype = other.btype;
    prec = other.prec;
    DescribeElements();
    if (other.data == nullptr) {
        // An owned allocation stays owned and is freed by the destructor only through `data`: release it.
        if (owns) delete[] static_cast<char*>(data);
        data = nullptr;
    } else if (other.size > 0) {
        std::memcpy(data, other.data, static_cast<size_t>(other.size) * TypeWidth(other.btype));
    }
    return *this;
}
