// SPDX-License-Identifier: Apache-2.0
#pragma once

// The runtime record a replay runs a dump with: the dump's record, completed with the inputs a runtime dump
// does not hold (the static defect list, the tone-map curve, the linear_gamma, copy_main_config and
// ull2_enable flags), taken from the recording's scene or from the camera's calibration files.

#include <memory>
#include <string>
#include <vector>

#include "engine/dumps.h"
#include "inputs/scene.h"

namespace velmozel::workbench {

// Reads a static defect list: a JSON object as a scene's "static_defects" holds it
// ({"max_per_row": 4, "changed": 1, "positions": [[row, column], ...]}). False, with `error` set, when the
// file cannot be read or is not such a list.
bool LoadDefectsFile(const std::string& path, DefectsValue& out, std::string& error);

// Reads a tone-map curve: a JSON array of numbers, as a scene's "tone_curves.tone_map_lut" holds it. False,
// with `error` set, when the file cannot be read or is not such an array.
bool LoadToneMapFile(const std::string& path, SharedArray<float>& out, std::string& error);

// The dump's record with the static defect list, the tone-map curve and the three flags of `extra`. The
// defect list is laid out over the dump's frame window; the tone-map curve joins the dump's tone curves and
// is dropped when the dump has none. Not copyable: the record points into it and into `dump`.
class ReplayRecord {
  public:
    ReplayRecord(const RunTimeDump& dump, const FrameState& extra);
    ReplayRecord(const ReplayRecord&) = delete;
    ReplayRecord& operator=(const ReplayRecord&) = delete;

    const OrlaZelRuntimeParams& rt() const { return rt_; }

  private:
    std::unique_ptr<RuntimeRecord> extra_;
    tone_curves tone_{};
    OrlaZelRuntimeParams rt_{};
};

// The names of the inputs that both records hold and that differ ("exposure", "manual_hue", ...), as far as a
// runtime dump holds them.
std::vector<std::string> DifferingInputs(const OrlaZelRuntimeParams& a, const OrlaZelRuntimeParams& b);

}  // namespace velmozel::workbench
