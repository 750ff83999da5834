// SPDX-License-Identifier: Apache-2.0
#pragma once

// What `velmozel run` prints after every call of the engines, in one of three forms:
//   json     one JSON document: the run's setup and, per step, every record of every pipe as named fields;
//   summary  per step and pipe, one line per slot: present or null, size, checksum;
//   changes  per step, the fields that changed since the step before (the whole first step as a summary).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine_driver.h"

namespace velmozel_tool {

struct RunStep {
    int64_t index = 0;      // 0 is the engine's creation
    const char* kind = "";  // "create", "frame" or "reset"
    size_t scene_frame = 0;
    int64_t frame_id = 0;
    std::string comment;
};

class RunOutput {
  public:
    RunOutput(const std::string& format, bool full, const velmozel::workbench::EngineDriver& driver);
    // `scene` and `tuning` are the input files; empty for the built-in ones.
    void Begin(const std::string& scene, const std::string& tuning);
    void Step(const RunStep& step);
    void End();

  private:
    void JsonStep(const RunStep& step);
    void SummaryStep(const RunStep& step);
    void ChangesStep(const RunStep& step);

    std::string format_;
    bool full_;
    const velmozel::workbench::EngineDriver& driver_;
    bool first_ = true;
    // Per pipe and slot, the record's bytes at the step before; absent for a null slot.
    std::map<std::string, std::vector<unsigned char>> previous_[2];
};

}  // namespace velmozel_tool
