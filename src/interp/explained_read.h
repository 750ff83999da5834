// SPDX-License-Identifier: Apache-2.0
#pragma once

// The tuned reads of the block base made for the account of a frame: the same lookup, checks and
// interpolation, writing the same bytes, and besides everything the account tells of the read (which tuning
// record and section, the gage values, the nodes around them and their weights, the values at the nodes, the
// blended values and what was written), into an entry of the frame's recorder (interp/frame_recorder.h).
//
// They never use the evaluations an engine keeps from frame to frame (interp/tuned_evaluations.h): those keep
// the bytes of an evaluation, not what it was made of. The bytes are the same either way.

#include <vector>

#include "interp/interp_machine.h"
#include "interp/velmozel_block.h"
#include "tuning/cpf.h"
#include "velmozel/frame_account.h"
#include "velmozel/types.h"

class FrameRecorder;

// VelmoZelBlock::EvaluateTunedParam (without kept evaluations), telling `entry` (null: nothing to tell) what
// it read; values are taken from `recorder`.
ReadOutcome ExplainedValue(Blocks block, std::vector<CPFF*> const& cpffs,
                           Array2DInterpMachine const& machines, int param_id, OrlaZelRuntimeParams const& rt,
                           int use_ind, Type out_type, void* out, size_t out_bytes, FrameRecorder& recorder,
                           velmozel::AccountRead* entry);

// EvaluateCUDomain, likewise.
ReadOutcome ExplainedUnit(Blocks block, std::vector<CPFF*> const& cpffs, int id_x, int id_a, int id_b,
                          OrlaZelRuntimeParams const& rt, xo_ume_frame_use use_ind,
                          Array2DInterpMachine const& machines, Type tx, Type ta, Type tb, void* ox, void* oa,
                          void* ob, int x_count, FrameRecorder& recorder, velmozel::AccountRead* entry);
