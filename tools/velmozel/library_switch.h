// SPDX-License-Identifier: Apache-2.0
#pragma once

// `--library single|vek`: the tool is built once per library (`velmozel` and `velmozel-vek`, side by side);
// a request for the other library runs the sibling binary with the same arguments.

#include <string>

namespace velmozel_tool {

// Remembers the command line, for ExecSibling.
void SetCommandLine(int argc, char** argv);

// Replaces this process by the sibling built on `library` ("single" or "vek"), found in the directory of this
// binary, with the same arguments. Returns only when that fails, with `error` set.
void ExecSibling(const std::string& library, std::string& error);

// The library a scene runs on: `requested` ("single", "vek" or empty), or "vek" for two pipes without a
// request. Runs the sibling when that is the other library (returning only when that fails); false, with
// `error` set, when the sibling cannot run or two pipes are asked of the single library.
bool UseLibraryFor(const std::string& requested, int pipes, std::string& error);

}  // namespace velmozel_tool
