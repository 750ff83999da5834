// SPDX-License-Identifier: Apache-2.0
#include "example_inputs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "inputs/tuning_json.h"
#include "tuning/writer.h"

namespace {

// Loads the example tuning and scene from the source tree and keeps them in function-local
// statics, so each is read and parsed on first use and then shared by reference. The container is
// built from the description's text, so asking for it loads that as well. A file that cannot be
// read or parsed aborts the process with a message instead of returning an error.
std::string ReadSourceFile(const char* relative) {
    const std::string path = std::string(VELMOZEL_SOURCE_DIR) + "/" + relative;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::abort();
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

[[noreturn]] void Fail(const char* what, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", what, error.c_str());
    std::abort();
}

}  // namespace

const std::string& ExampleTuningDescription() {
    static const std::string text = ReadSourceFile("examples/tuning.json");
    return text;
}

const std::vector<char>& ExampleTuning() {
    static const std::vector<char> blob = [] {
        velmozel::tuning::Container container;
        std::string error;
        if (!velmozel::workbench::ParseTuningDescription(ExampleTuningDescription(), container, error)) {
            Fail("examples/tuning.json", error);
        }
        std::vector<char> bytes = velmozel::tuning::BuildContainer(container, &error);
        // An empty result is how a failed build shows here, so callers never get an empty
        // container.
        if (bytes.empty()) Fail("examples/tuning.json", error);
        return bytes;
    }();
    return blob;
}

const velmozel::workbench::Scene& ExampleScene() {
    static const velmozel::workbench::Scene scene = [] {
        velmozel::workbench::Scene parsed;
        std::string error;
        if (!velmozel::workbench::ParseScene(ReadSourceFile("examples/scene.json"), parsed, error)) {
            Fail("examples/scene.json", error);
        }
        return parsed;
    }();
    return scene;
}
