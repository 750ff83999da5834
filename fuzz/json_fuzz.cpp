// SPDX-License-Identifier: Apache-2.0
// The tool's JSON readers on fuzz text: a scene (laid out as runtime records when it reads) and a tuning
// description (built into a container, which must read back to the same bytes).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scene.h"
#include "tuning/writer.h"
#include "tuning_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;

    velmozel::workbench::Scene scene;
    if (velmozel::workbench::ParseScene(text, scene, error)) {
        for (const auto& step : scene.steps) {
            for (const auto& state : step.pipes) velmozel::workbench::RuntimeRecord record(state);
        }
    }

    velmozel::tuning::Container container;
    std::vector<std::string> warnings;
    if (velmozel::workbench::ParseTuningDescription(text, container, error, &warnings)) {
        const std::vector<char> built = velmozel::tuning::BuildContainer(container, &error);
        if (!built.empty()) {
            // Shown as the tool shows it and read back, it builds the same bytes.
            velmozel::tuning::Container shown;
            velmozel::tuning::Container reread;
            if (!velmozel::tuning::ShowContainer(built.data(), built.size(), shown, &error) ||
                velmozel::tuning::BuildContainer(shown) != built ||
                !velmozel::workbench::ParseTuningDescription(
                    velmozel::workbench::TuningDescriptionToJson(shown), reread, error) ||
                velmozel::tuning::BuildContainer(reread) != built) {
                std::fprintf(stderr, "a built container does not read back to the same bytes: %s\n",
                             error.c_str());
                std::abort();
            }
        }
    }
    return 0;
}
