// SPDX-License-Identifier: Apache-2.0
#pragma once

// The calls a scene makes of the engines, one at a time: the scene's steps in order, each frame as often as
// it repeats, optionally stopping after a number of frames or repeating the last frame (with frame ids
// counting on) when the scene holds fewer.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "scene.h"

namespace velmozel::workbench {

enum class CallKind { kCreate, kFrame, kReset };

// "create", "frame" or "reset".
const char* KindName(CallKind k);

// One call of the engines: the scene step it comes from, and the frame id it runs with.
struct Call {
    const SceneStep* step;
    CallKind kind;
    int64_t frame_id;
};

class CallPlan {
  public:
    CallPlan(const Scene& scene, const std::optional<int64_t>& frames) : scene_(scene), limit_(frames) {}

    // The next call; false when the run is over.
    bool Next(Call& c);

    // Frames the whole run calls.
    int64_t TotalFrames() const;

  private:
    const Scene& scene_;
    std::optional<int64_t> limit_;
    size_t step_ = 0;
    int64_t repeat_ = 0;
    int64_t frames_ = 0;
    const SceneStep* last_frame_ = nullptr;
    int64_t next_id_ = 0;
};

class EngineDriver;

// The runtime records of both pipes for one call.
using CallRecords = std::array<const OrlaZelRuntimeParams*, 2>;

// Makes the calls from `first` on through `driver` (Reset for a reset step, Run for a frame), each with its
// step's runtime records (laid out once per step, the frame id set per call). `after` sees each call and the
// records it ran with, after the call; the calls stop when it returns false.
void PlayCalls(CallPlan& plan, Call first, EngineDriver& driver,
               const std::function<bool(const Call&, const CallRecords&)>& after);

}  // namespace velmozel::workbench
