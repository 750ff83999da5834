// SPDX-License-Identifier: Apache-2.0
#pragma once

// A kernel's tuned reads for one frame, each made from its row of the table of tuned reads.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interp/frame_context.h"
#include "interp/frame_recorder.h"
#include "interp/interp_machine.h"
#include "interp/velmozel_block.h"
#include "kernels/tuned_params.h"
#include "tuning/cpf.h"
#include "velmozel/types.h"

class TunedEvaluations;

// The tuned reads of one kernel for one frame, each made from its row of the table of tuned reads
// (kernels/tuned_params.h). Every read of a kernel, plain or its own, goes through Read, which knows the
// row and says why it did or did not write: the one place where the account of a frame takes what each
// read did (with an account kept, each read is made as interp/explained_read.h makes it, telling the
// recorder of the call the tuning record, section, gage values, nodes, weights and values, or why the
// default stands).
class TunedReads {
  public:
    // The reads of a kernel in its engine's call, with the evaluations the engine keeps and the recorder of
    // the call's account that `frame` hands over (VelmoZelBlock::Frame).
    TunedReads(const FrameContext& frame, TunedReader reader, std::vector<CPFF*> const& cpffs,
               Array2DInterpMachine const& machines, OrlaZelRuntimeParams const& rt, int use_ind);
    // Reads outside an engine's call: each evaluates anew, and none is recorded.
    TunedReads(TunedReader reader, std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
               OrlaZelRuntimeParams const& rt, int use_ind);
    // Reads asked outside the kernel's chain (a tool asking what the engine reads): a row that the chain
    // of pipe version `ver` in this library does not run is kNotOnPipe.
    TunedReads(TunedReader reader, std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
               OrlaZelRuntimeParams const& rt, int use_ind, ISPPipe::pipe_ver ver);

    // The read of `row`, a row of this reader, into its destination at `dest`: TunedDestinationBytes(row)
    // bytes; for the x row of a configuration unit its breakpoints, its slopes and intercepts lying where
    // their rows put them relative to it (as in the kernel's record). It writes nothing unless it gives
    // kTuned. A row with a gate gives kGated unless this object read the gate as kTuned before.
    ReadOutcome Read(const TunedParamSpec& row, void* dest);
    // The reader's row for `param_id` into `dest`, whose size is the row's destination size.
    template <class T>
    ReadOutcome Read(int param_id, T& dest) {
        return ReadId(param_id, &dest, sizeof dest);
    }

    // The plain rows of the reader in the table's order, each the tuned value into its field of `record`,
    // else what the row's fallback takes from `defaults`, a record of the same type; special rows are
    // left to the kernel. The range form runs the rows from the one of parameter `from` through the one
    // of parameter `through`.
    template <class Record>
    void Plain(Record& record, const Record& defaults) {
        RunPlain(&record, &defaults, sizeof(Record), -1, -1);
    }
    template <class Record>
    void Plain(Record& record, const Record& defaults, int from, int through) {
        RunPlain(&record, &defaults, sizeof(Record), from, through);
    }

    // Whether this object read `param_id` as kTuned.
    bool Tuned(int param_id) const;

    // The static default of every row's field: copied from `defaults` into `record`, records of the
    // reader's record type.
    template <class Record>
    static void CopyDefaults(TunedReader reader, Record& record, const Record& defaults) {
        CopyRowDefaults(reader, &record, &defaults, sizeof(Record));
    }

  private:
    ReadOutcome ReadId(int param_id, void* dest, size_t bytes);
    // The read of the reader's row `i`.
    ReadOutcome ReadRow(size_t i, void* dest);
    // The same, for the account of the frame (interp/explained_read.h).
    ReadOutcome ExplainRow(size_t i, void* dest);
    void RunPlain(void* record, const void* defaults, size_t record_size, int from, int through);
    static void CopyRowDefaults(TunedReader reader, void* record, const void* defaults, size_t size);

    TunedReader reader_;
    Blocks block_;  // the reader's
    std::vector<CPFF*> const& cpffs_;
    Array2DInterpMachine const& machines_;
    OrlaZelRuntimeParams const& rt_;
    int use_ind_;
    TunedEvaluations* kept_;   // the evaluations the engine keeps, or null
    FrameRecorder* recorder_;  // the account of the call, or null
    // The reader's rows and their steps (kernels/tuned_params.h).
    const TunedParamSpec* rows_;
    const TunedStep* steps_;
    size_t count_;
    int pipe_version_ = -1;       // -1: the kernel's chain, which runs only its own rows
    uint64_t tuned_[2] = {0, 0};  // parameter ids read as kTuned
};
