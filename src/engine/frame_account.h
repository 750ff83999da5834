// SPDX-License-Identifier: Apache-2.0
#pragma once

// The account an engine keeps of its calls (velmozel/frame_account.h): the recorder the block base and the
// kernels write into (interp/frame_recorder.h), with what the engine adds as each block of its chain returns:
// the places of the fields read in the published records, the fields a change changed, named by the record's
// field list, and the fields that hold something else than what their read wrote.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/config_storage.h"
#include "interp/frame_recorder.h"
#include "velmozel/frame_account.h"
#include "velmozel/types.h"

struct KernelRecord;

class EngineAccount : public FrameRecorder {
  public:
    // Reserves the room of a call of the chain `rows` (the kernel-table row of each block, in call order)
    // over the records of `storage`.
    void Enable(const std::vector<const KernelRecord*>& rows, ConfigStorage& storage);
    // Frees the room.
    void Disable();

    // Block `i` of the chain is called; it returned, and the outputs say whether its slot holds its record.
    void BeginBlock(size_t i);
    void EndBlock(size_t i, const zel_output& out, const xo_cp_output& cp);

    // The records of the blocks publishing in `slots` are changed after the chain (by the multi-pipe
    // facade): what changes in them until EndAfterChain is recorded for their kernels, with `cause` and
    // `rule`. Slots of no block of the chain are left out.
    void BeginAfterChain(const char* const* slots, size_t count, velmozel::ChangeCause cause,
                         const char* rule);
    void EndAfterChain();

  protected:
    void NameChange(const PendingChange& change) override;

  private:
    // The block whose record is published in `slot`, or the block count.
    size_t BlockOf(const char* slot) const;
    // Where each read of block `i` lies in its published record.
    void PlaceReads(size_t i);
    // The fields of block `i` that hold something else than their read wrote, without a change saying why.
    void CheckReadsKept(size_t i);
    // Whether a change of block `i` already names bytes of [offset, offset + bytes).
    bool Changed(size_t i, size_t offset, size_t bytes) const;

    std::vector<const KernelRecord*> rows_;
    std::vector<unsigned char*> records_;  // of each block, in the engine's storage
    // The place and size of each row of the table of reads in the published record of the chain's block that
    // reads it (for rows no block of the chain reads: the row's own).
    std::vector<uint32_t> row_offsets_;
    std::vector<uint32_t> row_bytes_;
    // After the chain: the blocks being changed, what their records held before, and what changes them.
    std::vector<size_t> after_blocks_;
    std::vector<unsigned char> after_bytes_;
    velmozel::ChangeCause after_cause_ = velmozel::ChangeCause::kFirstPipe;
    const char* after_rule_ = nullptr;
    // The values of one change while it is named.
    std::vector<double> before_;
    std::vector<double> after_;
};
