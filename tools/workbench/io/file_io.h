// SPDX-License-Identifier: Apache-2.0
#pragma once

// Reading input files whole, and writing output files so that a failure leaves nothing behind.

#include <string>
#include <vector>

namespace velmozel::workbench {

// Reads a whole file. False, with `error` set ("cannot open FILE: No such file or directory"), on failure.
bool ReadFile(const std::string& path, std::string& out, std::string& error);

// Writes `bytes` to `path` through a temporary file in the same directory that is renamed over `path` once it
// is complete: a failure leaves neither a partial file nor the temporary behind. False, with `error` set, on
// failure.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace velmozel::workbench
