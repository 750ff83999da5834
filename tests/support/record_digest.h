// SPDX-License-Identifier: Apache-2.0
#pragma once

// Digests of what an engine hands over: a pipe that keeps one digest per hand-over (SetIspConfig or
// SetCpConfig) of every field of every record handed over, and of which slots are null. Padding between
// fields is not part of a record, so it is left out.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/record_layouts.h"
#include "velmozel/types.h"

namespace velmozel {
namespace testing {

// FNV-1a, 64 bits, a byte at a time: the digest the record-identity corpus was recorded with.
class Digest {
  public:
    void Add(const void* data, size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value_ ^= p[i];
            value_ *= 1099511628211ull;
        }
    }
    void AddByte(unsigned char b) { Add(&b, 1); }
    uint64_t value() const { return value_; }

  private:
    uint64_t value_ = 1469598103934665603ull;
};

// A faster digest, for long runs: four lanes that each take a 64-bit word as FNV-1a takes
// a byte, bytes past the last whole word into the first lane. Each step is a bijection of the lane's value,
// so a single word that differs always changes the digest.
class WordDigest {
  public:
    void Add(const void* data, size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        size_t i = 0;
        for (; i + 32 <= size; i += 32) {
            for (int k = 0; k < 4; ++k) Mix(lanes_[k], Word(p + i + 8 * k));
        }
        for (; i + 8 <= size; i += 8) Mix(lanes_[0], Word(p + i));
        for (; i < size; ++i) Mix(lanes_[0], p[i]);
    }
    void AddByte(unsigned char b) { Mix(lanes_[0], b); }
    uint64_t value() const {
        Digest d;
        d.Add(lanes_, sizeof(lanes_));
        return d.value();
    }

  private:
    static uint64_t Word(const unsigned char* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof(w));
        return w;
    }
    static void Mix(uint64_t& lane, uint64_t w) { lane = (lane ^ w) * 1099511628211ull; }

    uint64_t lanes_[4] = {1469598103934665603ull, 1, 2, 3};
};

// Every field of `record` as `layout` describes it, or a marker for null.
template <class D>
void AddRecord(D& d, const RecordLayout& layout, const void* record) {
    d.AddByte(record != nullptr ? 1 : 0);
    if (record == nullptr) return;
    for (size_t i = 0; i < layout.field_count; ++i) {
        const FieldLayout& f = layout.fields[i];
        d.Add(static_cast<const char*>(record) + f.offset, ElemSize(f.type) * f.count);
    }
}

// The bytes of a hand-over, as the digests take them: its kind ('I' for SetIspConfig, 'C' for SetCpConfig),
// then for each record in slot order whether it is there and, when it is, every field of it.
template <class D>
void AddIspHandOver(D& d, const zel_output& out) {
    d.AddByte('I');
    // The layouts list the records in slot order.
    void* const* slots = reinterpret_cast<void* const*>(&out);
    const auto& layouts = AllRecordLayouts();
    for (size_t i = 0; i < sizeof(zel_output) / sizeof(void*); ++i) AddRecord(d, layouts[i], slots[i]);
}
template <class D>
void AddCpHandOver(D& d, const xo_cp_output& cp) {
    d.AddByte('C');
    AddRecord(d, *FindRecordLayout("vhdr"), cp.vhdr);
}

// A pipe that keeps a digest of every hand-over.
class DigestPipe : public ISPPipe {
  public:
    explicit DigestPipe(pipe_ver ver) : ver_(ver) {}

    int SetIspConfig(zel_output out) override {
        Digest d;
        AddIspHandOver(d, out);
        digests.push_back(d.value());
        return 0;
    }
    int SetCpConfig(xo_cp_output cp) override {
        Digest d;
        AddCpHandOver(d, cp);
        digests.push_back(d.value());
        return 0;
    }
    pipe_ver GetPipeVer() override { return ver_; }

    std::vector<uint64_t> digests;

  private:
    pipe_ver ver_;
};

}  // namespace testing
}  // namespace velmozel
