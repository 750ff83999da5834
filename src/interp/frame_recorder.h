// SPDX-License-Identifier: Apache-2.0
#pragma once

// The account of a frame as the code that reads and publishes writes it (velmozel/frame_account.h): the room
// it is written into, reserved when an engine enables its account, and the calls the block base and the
// kernels make into it.
//
// An engine that keeps an account hands its recorder to the blocks in the context of each Run and Reset
// (interp/frame_context.h); the kernels' reads (TunedReads) and notes (VelmoZelBlock::Lacks,
// AccountedChange) write into it from there. Without an account the context holds none: the frame path pays
// one branch per read.
//
// Nothing here allocates after Reserve: an entry or value that does not fit is counted in `dropped` and left
// out.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "velmozel/frame_account.h"
#include "velmozel/types.h"

class FrameRecorder {
  public:
    // The room of one call.
    struct Room {
        size_t kernels = 0;   // kernel records
        size_t reads = 0;     // tuned reads
        size_t doubles = 0;   // node values, interpolated values and the values of changes
        size_t ints = 0;      // values written by reads
        size_t changes = 0;   // changes after the reads
        size_t operands = 0;  // their operands
        size_t bytes = 0;     // what the changes of one kernel keep of their records before the change
    };

    FrameRecorder() = default;
    virtual ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    // Reserves `room` and empties the account.
    void Reserve(const Room& room);

    // A call: its account emptied and its frame recorded.
    void BeginCall(velmozel::AccountCall call, const OrlaZelRuntimeParams& rt, int32_t pipe_version,
                   uint32_t tuning_records);
    void SetLowLight(const velmozel::AccountLowLight& low_light) { account_.low_light = low_light; }

    // A kernel record of the call: `record` its slot name, `base` and `size` its bytes in the engine. The
    // reads, needs and changes until EndKernel are its.
    void BeginKernel(const char* record, const void* base, size_t size);
    // Closes the kernel: whether its slot holds the record after the call.
    void EndKernel(bool published);
    // Opens kernel `index` of the call again, after the chain, for changes made to its record afterwards
    // (`base` and `size` as BeginKernel); CloseKernel closes it.
    void ReopenKernel(size_t index, const void* base, size_t size);
    void CloseKernel();
    // The index of the kernel open, when one is.
    bool KernelOpen() const { return open_; }
    size_t OpenIndex() const { return open_index_; }

    // A new read for the kernel open, zeroed but for its kernel (no gate, record or domain, outcome
    // kMissing); null when there is no room or no kernel open. Its values are taken from Doubles and Ints.
    velmozel::AccountRead* NewRead();
    // Room for `n` values for the entry being written; null (and the entry counts as dropped) when there is
    // none.
    double* Doubles(size_t n);
    int64_t* Ints(size_t n);

    // The kernel open lacked `need`: its slot is null (`withheld`) or fields stay on defaults or earlier
    // values.
    void Lacks(velmozel::KernelNeed need, bool withheld);

    // A change of the kernel open to its record: `bytes` bytes at `region` (inside the kernel's record)
    // before the change (or, where the kernel computes the change apart from the record, the `bytes` at
    // `before`: what the region would hold without it), kept until EndChange, which records what changed
    // with its cause and its rule. What it is computed from: the elements at `operands` (in any record of
    // the call) as they hold now, and what the kernel's reads of the parameters `params` wrote.
    void BeginChange(const void* region, size_t bytes, velmozel::ChangeCause cause, const char* rule,
                     const void* const* operands, size_t operand_count, const int* params = nullptr,
                     size_t param_count = 0, const void* before = nullptr);
    void EndChange();

    // What a change kept of its region (the bytes before the change), for the engine to name.
    struct PendingChange {
        size_t offset = 0;  // of the region in the kernel's record
        size_t bytes = 0;
        const unsigned char* before = nullptr;
        const unsigned char* after = nullptr;  // the region itself
        velmozel::ChangeCause cause = velmozel::ChangeCause::kComputed;
        const char* rule = nullptr;
        static constexpr size_t kMaxOperands = 8;
        const unsigned char* operands[kMaxOperands] = {};   // addresses of elements
        unsigned char operand_bytes[kMaxOperands][4] = {};  // what they held when the change began
        size_t operand_count = 0;
        int params[kMaxOperands] = {};  // parameters whose reads it is computed from
        size_t param_count = 0;
    };

    // Appends a change of the kernel open (field, elements, values copied) and its operands; false when there
    // is no room.
    bool AddChange(const velmozel::AccountChange& change, const double* before, const double* after,
                   const velmozel::AccountOperand* operands, size_t operand_count);

    // The account of the last call.
    const velmozel::FrameAccount& Account() const { return account_; }
    // Its entries, for the engine to complete.
    velmozel::AccountRead* Reads() { return reads_.data(); }
    size_t ReadCount() const { return reads_.size(); }
    const velmozel::AccountChange* Changes() const { return changes_.data(); }
    size_t ChangeCount() const { return changes_.size(); }

  protected:
    // Names what a change changed: the engine knows the fields of its records. Called by EndChange, while
    // the region holds the values after the change.
    virtual void NameChange(const PendingChange& change) = 0;

  private:
    void Publish();

    velmozel::FrameAccount account_{};
    std::vector<velmozel::AccountKernel> kernels_;
    std::vector<velmozel::AccountRead> reads_;
    std::vector<velmozel::AccountChange> changes_;
    std::vector<velmozel::AccountOperand> operands_;
    std::vector<double> doubles_;
    std::vector<int64_t> ints_;
    std::vector<unsigned char> bytes_;
    bool open_ = false;
    size_t open_index_ = 0;
    const unsigned char* base_ = nullptr;  // of the kernel open
    size_t size_ = 0;
    static constexpr size_t kMaxOpenChanges = 4;
    PendingChange pending_[kMaxOpenChanges];
    size_t pending_count_ = 0;
    size_t dropped_ = 0;
    uint64_t sequence_ = 0;
};
