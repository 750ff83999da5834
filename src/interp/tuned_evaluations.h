// SPDX-License-Identifier: Apache-2.0
#pragma once

// What an engine evaluated of its tuning, kept from one frame to the next so that a parameter whose gage
// values did not change is neither looked up nor interpolated again.
//
// The tuning an engine reads (its CPF records and interpolation machines) never changes after construction.
// Where a read finds its parameter therefore depends only on the read itself: the kernel record, the
// parameter id(s), the frame-use index, the tuning index, and the type and size of the destination. The value
// it evaluates to depends, besides, only on the gage values of the parameter's domain for the frame. So each
// read keeps where it found its parameter, and the gage values and the bytes of its last evaluation; while
// the frame's gage values equal those bit for bit, the read writes the kept bytes instead of evaluating.
// Anything else evaluates anew, exactly as without this.
//
// The engine owns one TunedEvaluations beside the tuning it belongs to and hands it to the blocks in the
// context of each Run (interp/frame_context.h); the kernels' reads (TunedReads) use it from there, and
// evaluate directly without one (a block driven outside an engine's call, with a tuning that may change
// between calls).

#include <cstddef>  // offsetof
#include <cstdint>
#include <vector>

#include "interp/bracketed_blend.h"
#include "interp/interp_machine.h"
#include "interp/velmozel_block.h"
#include "tuning/cpf.h"
#include "velmozel/types.h"

class TunedEvaluations {
  public:
    TunedEvaluations() = default;
    TunedEvaluations(const TunedEvaluations&) = delete;
    TunedEvaluations& operator=(const TunedEvaluations&) = delete;

    // Room for `reads` reads whose evaluations write `bytes` bytes in all, reserved now so that keeping them
    // allocates nothing. A frame that needs more room forgets every kept read and keeps its own anew (in the
    // same room); a read that alone needs more is evaluated every time. The room holds at most 4 GiB - 1
    // bytes. Without a call, the first read reserves a room of a default size.
    void Reserve(size_t reads, size_t bytes);
    // Room for the brackets of `domains` domains (interpolation machines), shared by every parameter over
    // the domain. Without a call, room of a default size is reserved with the reads.
    void ReserveDomains(size_t domains);

    // A frame begins: its reads, which must be of the tuning these evaluations belong to, follow.
    void BeginFrame() { next_ = 0; }

    // VelmoZelBlock::EvaluateTunedParam, replaying the last evaluation of the read when its gage values are
    // the same.
    ReadOutcome Value(Blocks block, std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                      int param_id, OrlaZelRuntimeParams const& rt, int use_ind, Type out_type, void* out,
                      size_t out_bytes);

    // VelmoZelBlock::EvaluateTunedUnit, likewise.
    ReadOutcome Unit(Blocks block, std::vector<CPFF*> const& cpffs, int id_x, int id_a, int id_b,
                     OrlaZelRuntimeParams const& rt, xo_ume_frame_use use_ind,
                     Array2DInterpMachine const& machines, Type tx, Type ta, Type tb, void* ox, void* oa,
                     void* ob, int x_count);

    // Reads kept (one per distinct read seen since the room was last emptied), for tests and memory
    // accounting.
    size_t size() const { return reads_.size(); }

  private:
    // What identifies a read: the block, the parameter id of a value or the three of a unit, the frame-use
    // index, the tuning index (-1 for every index that names no tuning record: they all read the first),
    // the destination type(s), and the destination bytes of a value or the breakpoints of a unit. The
    // fields are packed in pairs into 64-bit words, each stored and compared whole: a frame builds the key
    // of every read just before comparing it, and a comparison that read back parts of several narrower
    // stores would wait until they complete.
    struct Key {
        uint64_t words[6];

        static Key Of(int32_t block, int32_t const (&ids)[3], int32_t use_ind, int32_t tuning_index,
                      int32_t const (&types)[3], int64_t size) {
            return Key{{Pair(block, ids[0]), Pair(ids[1], ids[2]), Pair(use_ind, tuning_index),
                        Pair(types[0], types[1]), Pair(types[2], 0), static_cast<uint64_t>(size)}};
        }
        static uint64_t Pair(int32_t lo, int32_t hi) {
            return uint64_t{static_cast<uint32_t>(lo)} | uint64_t{static_cast<uint32_t>(hi)} << 32;
        }
        bool operator==(const Key& o) const;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };

    // The blend of one domain's axes at the gage values it was last evaluated at: every parameter over the
    // domain evaluated at the same gage values takes it instead of bracketing the axes again.
    struct Domain {
        InterpMachine const* machine = nullptr;
        bool bracketed = false;
        float gage_values[kMaxDomainGages] = {};
        AxesBlend blend;
    };
    static constexpr uint32_t kNoDomain = 0xffffffffu;
    // The domain kept for `machine`, added when there is room; kNoDomain when there is none.
    uint32_t DomainOf(InterpMachine const* machine);

    // One read: where its parameter is, the gages of its domain, the bytes an evaluation writes to each
    // destination (kept at `offsets` in bytes_), and its last evaluation (the gage values, whether it
    // succeeded). What a frame reads of a read whose gage values did not change comes first, in two cache
    // lines: the frame's copies of its records evict the reads from the nearer caches between two frames.
    struct alignas(64) Read {
        // First line: which read it is, and its last evaluation.
        Key key;
        bool found = false;  // the tuning has the parameter (all three of a unit, in one section)
        bool evaluated = false;
        bool result = false;
        float gage_values[kMaxDomainGages] = {};
        // Second line: the gage values of a frame, and the kept bytes.
        DomainGages gages;
        uint32_t sizes[3] = {0, 0, 0};
        uint32_t offsets[3] = {0, 0, 0};
        // A value's domain: its machine (null when it never evaluates) and the domain kept for it; a unit's
        // machine (UnitMachine: null when it never evaluates).
        uint32_t domain = kNoDomain;
        InterpMachine const* machine = nullptr;
        // What the interpolation reads of a value's parameter, kept here so that an evaluation touches the
        // tuning only for the node values: its element type, node data and elements per node.
        Type type = Type_u32_0;
        void const* data = nullptr;
        long long elements = 0;
        int store_width = 4;  // of the destination type
        // Whether the bytes of an evaluation fit the kept sizes (KeepSizes).
        bool keepable = true;
        // What a read that does not evaluate gives: kMissing when the tuning lacks the parameter, else the
        // fault that keeps it from being evaluated (kTuned when there is none).
        ReadOutcome fault = ReadOutcome::kMissing;
        // Where the parameter is.
        ISP const* isp = nullptr;
        RecordParam const* param = nullptr;   // the x parameter of a unit
        RecordParam const* slopes = nullptr;  // a unit's slopes and intercepts
        RecordParam const* intercepts = nullptr;
        InterpMachine const* machines = nullptr;
    };
    static_assert(offsetof(Read, gage_values) + sizeof(Read::gage_values) <= 64, "the first line of a read");
    static_assert(offsetof(Read, domain) + sizeof(Read::domain) <= 128, "the second line of a read");
    // Sets the bytes an evaluation writes to each destination; a read that would write more than its sizes
    // hold is not keepable, and is evaluated every time.
    static void KeepSizes(Read& read, size_t const (&sizes)[3]);

    // The read of `key`, found or added (`locate` fills a new one); null when it cannot be kept. A frame
    // makes its reads in the order of the frame before, so the next read of that order is tried first; the
    // index (FindInIndex) is the way of the first frame and of a frame whose reads changed.
    template <class Locate>
    Read* Find(const Key& key, Locate locate);
    template <class Locate>
    Read* FindInIndex(const Key& key, Locate locate);
    // Forgets every kept read; the room stays reserved.
    void Forget();
    // Writes the kept bytes when the frame's gage values are those of the last evaluation; else evaluates
    // with `evaluate(gage_values)` and keeps what it wrote.
    template <class F>
    bool Evaluate(Read& read, OrlaZelRuntimeParams const& rt, void* const* outs, F evaluate);

    // The outcome of a found read whose evaluation gave `evaluated`.
    static ReadOutcome Outcome(const Read& read, bool evaluated);

    static int32_t TuningIndexKey(std::vector<CPFF*> const& cpffs, int tuning_index);

    // The kept reads, their bytes, and an open-addressing index of the reads by key (a power of two of slots,
    // -1 for an empty one); all three reserved by Reserve and never grown beyond.
    std::vector<Read> reads_;
    std::vector<unsigned char> bytes_;
    std::vector<int32_t> index_;
    // The reads of the last frame in the order they were made; a frame reads in the same order as the one
    // before it unless its tuning index or frame use changed, so the next read is looked for here first.
    std::vector<uint32_t> order_;
    size_t next_ = 0;
    // The domains of the kept reads, by machine; reserved by ReserveDomains and kept when reads are
    // forgotten.
    std::vector<Domain> domains_;
};
