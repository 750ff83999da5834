// SPDX-License-Identifier: Apache-2.0
#pragma once

// The set-up of a scene run that every front end shares: the scene, the pipes it runs on (and the pipe
// version a front end asks of them), the engine library they need, the tuning handed to the engines, and
// the play that creates them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "inputs/scene.h"
#include "run/call_plan.h"
#include "velmozel/types.h"

namespace velmozel::workbench {

// The pipes of a run whose scene does not state them and whose front end does not ask.
inline constexpr int kDefaultPipes = 1;

// The pipes a run uses: `requested`, else those the scene states, else kDefaultPipes.
int PipesOf(const EngineSetup& engine, std::optional<int> requested = std::nullopt);

struct SessionOptions {
    std::string scene_path;                 // the scene file; empty: the built-in scene
    std::optional<std::string> scene_text;  // the scene as JSON text, instead of a file
    std::optional<int> pipes;               // instead of the scene's
    std::optional<int> pipe_version;        // of every pipe, instead of the scene's
    // Sees the pipes before the tuning is read: whether this library runs them (the tool runs its sibling
    // built on the other library instead); false, with `error` set, when it cannot. Empty: it does.
    std::function<bool(int pipes, std::string& error)> library;
    std::string tuning_path;                  // a tuning container file; empty: the built-in defaults
    std::optional<std::string> tuning_bytes;  // container bytes, instead of a file (judged by the engine)
};

class Session {
  public:
    Session() = default;
    Session(const Session&) = delete;  // the tuning's blob points into the session
    Session& operator=(const Session&) = delete;

    // Reads the scene, chooses the pipes, asks `options.library` about them and reads the tuning, in that
    // order. False, with `error` set, at the first that fails: a scene or tuning file that cannot be read or
    // is invalid (a container the engine would reject), or the library's refusal.
    bool Open(const SessionOptions& options, std::string& error);

    const Scene& scene() const { return scene_; }
    int pipes() const { return pipes_; }
    // The tuning handed to the engines; null: the built-in defaults.
    const xo_binary_data* tuning() const { return has_tuning_ ? &blob_ : nullptr; }

    // Starts `play` of the scene with the session's pipes and tuning, at most `frames` frames
    // (ScenePlay::Start).
    bool Start(ScenePlay& play, const std::optional<int64_t>& frames, std::string& error) const;

  private:
    Scene scene_;
    int pipes_ = kDefaultPipes;
    std::string tuning_bytes_;
    xo_binary_data blob_{};
    bool has_tuning_ = false;
};

}  // namespace velmozel::workbench
