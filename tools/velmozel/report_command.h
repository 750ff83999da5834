// SPDX-License-Identifier: Apache-2.0
#pragma once

// `velmozel report`: runs a scene like `velmozel run` and writes one self-contained HTML page that draws
// what the engine configured at every step, and the tuning it read.

#include <string>

namespace CLI {
class App;
}  // namespace CLI

namespace velmozel_tool {

struct ReportOptions {
    std::string scene_path;   // empty: the built-in default scene
    std::string tuning_path;  // empty: built-in defaults
    std::string library;      // empty: this binary's library
    std::string out_path;     // the HTML file to write
};

// Returns the exit status: 0 on success, 2 when the input cannot be used or the file cannot be written.
int ReportCommand(const ReportOptions& options);

// Adds `report` to `app`; running it sets `status`.
void AddReportCommand(CLI::App& app, int& status);

}  // namespace velmozel_tool
