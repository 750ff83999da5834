// SPDX-License-Identifier: Apache-2.0
// The two sides of a diff: a tuning read from a file, from container bytes or from a description.
#include "diff/tuning_diff.h"
#include "inputs/tuning_blob.h"
#include "inputs/tuning_json.h"
#include "io/file_io.h"
#include "tuning/validator.h"

namespace velmozel::workbench {

namespace tuning = velmozel::tuning;

namespace {

// Turns a path, container bytes or a container in memory into a DiffTuning holding both the bytes
// and the container decoded from them. Each loader resets the output and sets its name first, and
// all but the /dev/null case fill the bytes and end in ReadBack, which decodes those bytes. So a
// description is built into a container and read back, and both sides of a diff come through the
// same decoding.
bool ReadBack(DiffTuning& out, std::string& error) {
    out.container = tuning::Container{};
    if (!tuning::ShowContainer(out.bytes.data(), out.bytes.size(), out.container, &error)) {
        error = out.name + ": not a readable tuning container: " + error;
        return false;
    }
    return true;
}

}  // namespace

bool LoadDiffTuning(const std::string& path, DiffTuning& out, std::string& error) {
    out = DiffTuning{};
    out.name = path;
    // Stands for an absent side: only the name and the none flag are set, and there are no bytes
    // to decode.
    if (path == "/dev/null") {
        out.none = true;
        return true;
    }
    std::string text;
    if (!ReadFile(path, text, error)) return false;
    // The content decides, not the file name; for a container this text is dropped and
    // LoadTuningBlob gets the path.
    if (LooksLikeDescription(text)) {
        tuning::Container container;
        if (!ParseTuningDescription(text, container, error)) {
            error = path + ": " + error;
            return false;
        }
        return DiffTuningOf(container, path, out, error);
    }
    if (!LoadTuningBlob(path, out.bytes, error)) return false;
    return ReadBack(out, error);
}

bool DiffTuningFromBytes(std::string bytes, const std::string& name, DiffTuning& out, std::string& error) {
    out = DiffTuning{};
    out.name = name;
    const velmozel::ValidationResult check = velmozel::ValidateContainer(bytes.data(), bytes.size());
    if (!check.ok) {
        error = name + ": the engine rejects this tuning container: " + check.ToString();
        return false;
    }
    out.bytes = std::move(bytes);
    return ReadBack(out, error);
}

bool DiffTuningOf(const tuning::Container& container, const std::string& name, DiffTuning& out,
                  std::string& error) {
    out = DiffTuning{};
    out.name = name;
    const std::vector<char> blob = BuildTuningBlob(container, error);
    // An empty blob is the sign of failure, with the reason already in error.
    if (blob.empty()) {
        error = name + ": " + error;
        return false;
    }
    out.bytes.assign(blob.begin(), blob.end());
    return ReadBack(out, error);
}

}  // namespace velmozel::workbench
