// SPDX-License-Identifier: Apache-2.0
// The tool's JSON readers on fuzz text: a scene (laid out as runtime records when it reads) and a tuning
// description, built as `tuning build` builds it. A description the tool builds is one the engine accepts,
// and it reads back (`tuning show`) to a description that builds the same bytes; one the tool refuses
// (the writer's finding or the engine's) is refused here too and goes no further.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "inputs/scene.h"
#include "inputs/tuning_blob.h"
#include "inputs/tuning_json.h"
#include "tuning/writer.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", what, error.c_str());
    std::abort();
}

}  // namespace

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
    if (!velmozel::workbench::ParseTuningDescription(text, container, error, &warnings)) return 0;
    const std::vector<char> built = velmozel::workbench::BuildTuningBlob(container, error);
    if (built.empty()) return 0;  // refused, as `tuning build` refuses it

    velmozel::tuning::Container shown;
    if (!velmozel::tuning::ShowContainer(built.data(), built.size(), shown, &error))
        Fault("a built container does not show", error);
    if (velmozel::tuning::BuildContainer(shown) != built)
        Fault("a built container shows as another container", "");
    velmozel::tuning::Container reread;
    if (!velmozel::workbench::ParseTuningDescription(velmozel::workbench::TuningDescriptionToJson(shown),
                                                     reread, error))
        Fault("the description shown of a built container does not read", error);
    if (velmozel::workbench::BuildTuningBlob(reread, error) != built)
        Fault("the description shown of a built container builds other bytes", error);
    return 0;
}
