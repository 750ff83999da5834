#pragma once

// The calls a scene makes of the engines, one at a time: the scene's steps in order, each frame as often as
// it repeats, optionally stopping after a number of frames or repeating the last frame (with frame ids
// counting on) when the scene holds fewer.

#include <cstdint>
#include <optional>

#include "scene.h"

namespace velmozel_tool {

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

}  // namespace velmozel_tool
