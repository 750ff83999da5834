// SPDX-License-Identifier: Apache-2.0
#pragma once

// The charts of one pipe at one step of a run, drawn from the kernel records it was handed: gamma and tone
// curves, statistics grids, lens shading and optical-black grid, total colour correction, TNR3, filter taps
// and the static defect tables.

#include <nlohmann/json.hpp>
#include <string>

#include "velmozel/velmozel.h"

namespace velmozel::workbench {
namespace report {

// `where` ({"step": ..., "pipe": ...}) is added to the data of every chart.
std::string RecordCharts(const OrlaZelRuntimeParams& rt, const zel_output& out, const xo_cp_output& cp,
                         const nlohmann::ordered_json& where);

}  // namespace report
}  // namespace velmozel::workbench
