// SPDX-License-Identifier: Apache-2.0
#pragma once

// Sequential reading and writing of fuzz inputs. A reader that runs out of bytes yields zeros, so every byte
// string decodes to something; the writer lays values out in the same order, so seeds can be made from real
// records.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // The next sizeof(T) bytes as a T; zeros past the end.
    template <class T>
    T Read() {
        static_assert(std::is_trivially_copyable<T>::value, "raw values only");
        T value;
        ReadBytes(&value, sizeof(T));
        return value;
    }

    void ReadBytes(void* out, size_t n) {
        const size_t available = n < Remaining() ? n : Remaining();
        if (available > 0) std::memcpy(out, data_ + pos_, available);
        std::memset(static_cast<uint8_t*>(out) + available, 0, n - available);
        pos_ += available;
    }

    size_t Remaining() const { return size_ - pos_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

class ByteWriter {
  public:
    template <class T>
    void Write(const T& value) {
        static_assert(std::is_trivially_copyable<T>::value, "raw values only");
        WriteBytes(&value, sizeof(T));
    }

    void WriteBytes(const void* in, size_t n) {
        const auto* p = static_cast<const uint8_t*>(in);
        bytes_.insert(bytes_.end(), p, p + n);
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
};
