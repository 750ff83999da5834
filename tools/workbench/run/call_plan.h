// SPDX-License-Identifier: Apache-2.0
#pragma once

// The calls a scene makes of the engines, one at a time: the scene's steps in order, each frame as often as
// it repeats, optionally stopping after a number of frames or repeating the last frame (with frame ids
// counting on) when the scene holds fewer.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inputs/scene.h"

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
// The same through several drivers in lockstep: each call is made through every driver in turn, then `after`
// sees it once.
void PlayCalls(CallPlan& plan, Call first, const std::vector<EngineDriver*>& drivers,
               const std::function<bool(const Call&, const CallRecords&)>& after);

// A whole scene played through the engines, as `run`, `report` and the Python module play it: the engines are
// created with the first call's records, as a camera stack creates them at stream start, then every call is
// made in order.
class ScenePlay {
  public:
    ScenePlay();
    ~ScenePlay();
    ScenePlay(const ScenePlay&) = delete;
    ScenePlay& operator=(const ScenePlay&) = delete;

    // Plans the calls of `scene` (which must outlive the play; at most `frames` frames) and creates `pipes`
    // engines on `tuning` (null: the built-in defaults). False when there is nothing to run, with `error`
    // left empty (each front end says so in its own words), or when the engines cannot be made, with `error`
    // set.
    bool Start(const Scene& scene, int pipes, const xo_binary_data* tuning,
               const std::optional<int64_t>& frames, std::string& error);

    EngineDriver& driver() { return *driver_; }
    // Frames the whole play calls.
    int64_t TotalFrames() const { return plan_->TotalFrames(); }

    // Makes the calls. `each` sees step 0, the creation (kind kCreate, with the first call's records), then
    // every call, after it is made, with its step number and the records it ran with. The play ends after a
    // call for which `each` returns false.
    void Play(const std::function<bool(int64_t step, const Call&, const CallRecords&)>& each);

  private:
    std::unique_ptr<CallPlan> plan_;
    Call first_{};
    std::unique_ptr<EngineDriver> driver_;
};

}  // namespace velmozel::workbench
