// SPDX-License-Identifier: Apache-2.0
#pragma once

// `velmozel explore`: a live tuning bench in the browser. Serves one page on the loopback address that reruns
// the engine on an operating point at every change of its controls, draws the records and the tuning as the
// report draws them, and edits, undoes and saves the tuning.

#include <string>

namespace CLI {
class App;
}  // namespace CLI

namespace velmozel_tool {

struct ExploreOptions {
    std::string tuning_path;  // description (.json) or container
    std::string scene_path;   // empty: the built-in default scene
    std::string library;      // empty: this binary's library
    int port = 0;             // 0: any free port
};

// Serves until interrupted (SIGINT or SIGTERM). Returns the exit status: 0 after an interrupt, 2 when the
// input cannot be used or the port cannot be listened on.
int ExploreCommand(const ExploreOptions& options);

// Adds `explore` to `app`; running it sets `status`.
void AddExploreCommand(CLI::App& app, int& status);

}  // namespace velmozel_tool
