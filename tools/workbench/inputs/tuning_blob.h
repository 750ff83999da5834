// SPDX-License-Identifier: Apache-2.0
#pragma once

// Loading a tuning container for the engine, and building one it accepts.

#include <string>
#include <vector>

#include "tuning/writer.h"
#include "velmozel/types.h"

namespace velmozel::workbench {

// Reads a tuning container file and checks it the way the engine reads it. False, with `error` set ("cannot
// open ..." or the validator's finding), when the file cannot be read or the engine would reject it.
bool LoadTuningBlob(const std::string& path, std::string& bytes, std::string& error);

// The bytes of `container`. Empty, with `error` set (the writer's finding, or "the engine would reject this
// container: " and the validator's), when it cannot be laid out or the engine would not read it: nothing
// else is worth writing.
std::vector<char> BuildTuningBlob(const velmozel::tuning::Container& container, std::string& error);

// Whether a file's text is a tuning description (JSON text: a container never starts with "{").
bool LooksLikeDescription(const std::string& text);

// A tuning file as the engine reads it: a container, or a description built into one.
struct TuningFile {
    std::string bytes;                      // the container the engine reads
    bool from_description = false;          // the file is a description
    velmozel::tuning::Container container;  // a description: what it describes
    std::vector<std::string> warnings;      // a description: its own warnings (ParseTuningDescription)
};

// Reads a tuning container, or a description (told apart by content) and builds it. False, with `error`
// set, when the file cannot be read, is not a valid description or is a container the engine rejects.
bool LoadTuningFile(const std::string& path, TuningFile& out, std::string& error);

// The blob handed to the engine: points into `bytes`.
inline xo_binary_data BlobOf(const std::string& bytes) {
    return xo_binary_data{bytes.data(), static_cast<uint32_t>(bytes.size())};
}

}  // namespace velmozel::workbench
