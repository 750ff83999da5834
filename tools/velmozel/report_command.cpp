// SPDX-License-Identifier: Apache-2.0
#include "report_command.h"

#include <cstdio>

#include "inputs/scene.h"
#include "inputs/tuning_blob.h"
#include "io/file_io.h"
#include "library_switch.h"
#include "report/report_builder.h"

namespace velmozel_tool {

using namespace velmozel::workbench;

namespace {

int Error(const std::string& message) {
    std::fprintf(stderr, "velmozel report: %s\n", message.c_str());
    return 2;
}

}  // namespace

int ReportCommand(const ReportOptions& o) {
    // The scene.
    std::string error;
    Scene scene;
    if (!LoadScene(o.scene_path, scene, error)) return Error(error);

    // Pipes and library, as `velmozel run` chooses them.
    const int pipes = scene.engine.pipes != 0 ? scene.engine.pipes : 1;
    if (!UseLibraryFor(o.library, pipes, error)) return Error(error);

    // Tuning.
    std::string tuning_bytes;
    xo_binary_data blob{};
    if (!o.tuning_path.empty()) {
        if (!LoadTuningBlob(o.tuning_path, tuning_bytes, error)) return Error(error);
        blob = BlobOf(tuning_bytes);
    }

    const ReportSetup setup{pipes, o.tuning_path.empty() ? nullptr : &blob, o.scene_path, o.tuning_path};
    std::string html;
    if (!BuildReport(scene, setup, html, error)) return Error(error);
    if (!WriteFileAtomically(o.out_path, html, error)) return Error(error);
    return 0;
}

}  // namespace velmozel_tool
