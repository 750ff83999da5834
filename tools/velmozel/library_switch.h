#pragma once

// `--library single|vek`: the tool is built once per library (`velmozel` and `velmozel-vek`, side by side);
// a request for the other library runs the sibling binary with the same arguments.

#include <string>

namespace velmozel_tool {

// "single" or "vek": the library this binary is linked with.
const char* ThisLibrary();

// Remembers the command line, for ExecSibling.
void SetCommandLine(int argc, char** argv);

// Replaces this process by the sibling built on `library` ("single" or "vek"), found in the directory of this
// binary, with the same arguments. Returns only when that fails, with `error` set.
void ExecSibling(const std::string& library, std::string& error);

}  // namespace velmozel_tool
