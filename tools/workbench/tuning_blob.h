#pragma once

// Loading a tuning container for the engine.

#include <string>

#include "velmozel/types.h"

namespace velmozel::workbench {

// Reads a tuning container file and checks it the way the engine reads it. False, with `error` set ("cannot
// open ..." or the validator's finding), when the file cannot be read or the engine would reject it.
bool LoadTuningBlob(const std::string& path, std::string& bytes, std::string& error);

// The blob handed to the engine: points into `bytes`.
inline xo_binary_data BlobOf(const std::string& bytes) {
    return xo_binary_data{bytes.data(), static_cast<uint32_t>(bytes.size())};
}

}  // namespace velmozel::workbench
