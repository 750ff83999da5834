// SPDX-License-Identifier: Apache-2.0
#pragma once

// `velmozel run`: runs a scene through the engine and prints what every pipe is handed.

#include <optional>
#include <string>

namespace CLI {
class App;
}  // namespace CLI

namespace velmozel_tool {

struct RunOptions {
    std::string scene_path;         // empty: the built-in default scene
    std::string tuning_path;        // empty: built-in defaults
    std::optional<int64_t> frames;  // frames to run; the last frame repeats when the scene holds fewer
    std::string library;            // empty: this binary's library
    std::optional<int> pipes;
    std::optional<int> pipe_version;
    std::string format = "json";  // "json", "summary" or "changes"
    bool full = false;            // print long tables whole
    std::string out_dir;          // also write debug-dump images here
    bool explain = false;         // print the engine's account of every call
    std::string kernel;           // with explain: only this kernel record or tuned kernel
};

// Returns the exit status: 0 on success, 2 when the input cannot be used.
int RunCommand(const RunOptions& options);

// Adds `run` to `app`; running it sets `status`.
void AddRunCommand(CLI::App& app, int& status);

}  // namespace velmozel_tool
