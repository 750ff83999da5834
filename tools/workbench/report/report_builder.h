// SPDX-License-Identifier: Apache-2.0
#pragma once

// The report of a run: the scene is run as `velmozel run` runs it, each step's section is drawn right after
// its call (while the records hold its configuration), and the tuning part follows; the result is one
// self-contained HTML page.

#include <string>

#include "inputs/scene.h"
#include "velmozel/types.h"

namespace velmozel::workbench {

struct ReportSetup {
    int pipes = 1;                           // 1, or 2 on the Vek library
    const xo_binary_data* tuning = nullptr;  // null: the built-in defaults
    std::string scene_name;                  // as the page names them; empty: the built-in ones
    std::string tuning_name;
};

// The page of `scene` run with `setup`, in `html`. False, with `error` set, when the scene has no frames or
// the engines cannot be created.
bool BuildReport(const Scene& scene, const ReportSetup& setup, std::string& html, std::string& error);

}  // namespace velmozel::workbench
