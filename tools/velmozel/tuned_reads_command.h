// SPDX-License-Identifier: Apache-2.0
#pragma once

// `velmozel tuning reads`: the table of what every kernel reads from its tuning record, as JSON, for scripts
// that write tunings (scripts/full_tuning.py) and for anyone who wants to know what a tuning can tune.

#include <string>

namespace CLI {
class App;
}  // namespace CLI

namespace velmozel_tool {

// Prints the table to standard output, or writes it to `out_path` when given. Returns the exit status (0, or
// 2 when the file cannot be written).
int TuningReads(const std::string& out_path);

// Adds `reads` to the `tuning` command; running it sets `status`.
void AddTuningReadsCommand(CLI::App& tuning, int& status);

}  // namespace velmozel_tool
