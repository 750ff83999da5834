// SPDX-License-Identifier: Apache-2.0
#pragma once

// What an engine's call hands every block of its chain: the evaluations it keeps of its tuning from one
// frame to the next (interp/tuned_evaluations.h) and the recorder of the call's account
// (interp/frame_recorder.h). The engine owns one, points each block at it once (VelmoZelBlock::UseFrame),
// and fills it for the length of each call; a block driven outside an engine's call sees it empty.

class FrameRecorder;
class TunedEvaluations;

struct FrameContext {
    TunedEvaluations* kept = nullptr;   // null: every read evaluates anew
    FrameRecorder* recorder = nullptr;  // null: no account is kept
};
