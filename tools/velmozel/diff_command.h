// SPDX-License-Identifier: Apache-2.0
#pragma once

// `velmozel tuning diff OLD NEW`: two tunings compared through the engine that reads them. Also an external
// diff driver for git: given git's seven arguments (path, old file, old hex, old mode, new file, new hex, new
// mode) it compares the two files git names.

#include <string>
#include <vector>

namespace CLI {
class App;
}  // namespace CLI

namespace velmozel_tool {

struct DiffOptions {
    std::vector<std::string> files;  // OLD NEW, or git's seven arguments
    std::string library;             // empty: this binary's library
    std::string scene_path;          // the operating points: the scene's frames (or the grid's base)
    std::string grid;                // KEY=FROM:TO:COUNT,...
    std::string format = "text";     // text, json or html (a page, to `out_path`)
    std::string out_path;            // empty: standard output
};

// 0 when the two are the same tuning, 1 when they differ, 2 when an input cannot be used. As git's external
// diff driver (seven arguments) it returns 0 whenever it has printed its comparison or why it could not:
// git stops at any other status.
int DiffCommand(const DiffOptions& options);

// Adds `diff` to the `tuning` command; running it sets `status`.
void AddTuningDiffCommand(CLI::App& tuning, int& status);

}  // namespace velmozel_tool
