// SPDX-License-Identifier: Apache-2.0
#include "inputs/tuning_blob.h"

#include <limits>

#include "inputs/tuning_json.h"
#include "io/file_io.h"
#include "tuning/validator.h"

namespace velmozel::workbench {

// Turns a tuning file into container bytes that ValidateContainer has accepted, whether the file
// holds those bytes or JSON text describing them. LoadTuningFile reads the text and picks the
// route from its first non-blank character. A container goes through LoadTuningBlob, which reads
// the path a second time, while a description is parsed and then laid out by BuildTuningBlob.
bool LoadTuningBlob(const std::string& path, std::string& bytes, std::string& error) {
    if (!ReadFile(path, bytes, error)) return false;
    // BlobOf narrows the size to uint32_t, so a longer file would reach the engine with a
    // truncated length.
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        error = path + ": a tuning blob holds at most 4 GiB";
        return false;
    }
    // The engine runs on its built-in defaults when it rejects a container; say so instead of running on
    // them.
    const velmozel::ValidationResult check = velmozel::ValidateContainer(bytes.data(), bytes.size());
    if (!check.ok) {
        error = path + ": the engine rejects this tuning container: " + check.ToString();
        return false;
    }
    return true;
}

std::vector<char> BuildTuningBlob(const velmozel::tuning::Container& container, std::string& error) {
    std::vector<char> blob = velmozel::tuning::BuildContainer(container, &error);
    if (blob.empty()) return blob;
    const velmozel::ValidationResult check = velmozel::ValidateContainer(blob.data(), blob.size());
    if (!check.ok) {
        error = "the engine would reject this container: " + check.ToString();
        return {};
    }
    return blob;
}

bool LooksLikeDescription(const std::string& text) {
    for (char c : text) {
        // Blanks are skipped, so "\n  {" counts as a description; empty or all-blank text takes
        // the container route.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return c == '{' || c == '/';
    }
    return false;
}

bool LoadTuningFile(const std::string& path, TuningFile& out, std::string& error) {
    out = TuningFile{};
    std::string text;
    if (!ReadFile(path, text, error)) return false;
    if (!LooksLikeDescription(text)) return LoadTuningBlob(path, out.bytes, error);
    out.from_description = true;
    if (!ParseTuningDescription(text, out.container, error, &out.warnings)) {
        // The parser sees the text alone, so the file's path is put in front here.
        error = path + ": " + error;
        return false;
    }
    const std::vector<char> blob = BuildTuningBlob(out.container, error);
    if (blob.empty()) {
        error = path + ": " + error;
        return false;
    }
    out.bytes.assign(blob.begin(), blob.end());
    return true;
}

}  // namespace velmozel::workbench
