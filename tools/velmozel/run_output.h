// SPDX-License-Identifier: Apache-2.0
#pragma once

// What `velmozel run` prints after every call of the engines, in one of three forms:
//   json     one JSON document: the run's setup and, per step, every record of every pipe as named fields;
//   summary  per step and pipe, one line per slot: present or null, size, checksum;
//   changes  per step, the fields that changed since the step before (the whole first step as a summary).
// Every form says why a record is null or on its defaults, from the engines' account of the call; with
// `explain`, each step also gives the whole account (as JSON in the json form, as text in the others).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "records/account_view.h"
#include "run/engine_driver.h"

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
    RunOutput(const std::string& format, bool full, const velmozel::workbench::EngineDriver& driver,
              bool explain = false, velmozel::workbench::AccountFilter filter = {});
    // `scene` and `tuning` are the input files; empty for the built-in ones.
    void Begin(const std::string& scene, const std::string& tuning);
    void Step(const RunStep& step);
    void End();

  private:
    void JsonStep(const RunStep& step);
    void SummaryStep(const RunStep& step);
    void ChangesStep(const RunStep& step);
    // Why each null or default record of pipe `pipe` is so, per slot; and the account as text.
    std::map<std::string, std::string> Notes(int pipe) const;
    std::string ExplainText(int pipe) const;

    std::string format_;
    bool full_;
    const velmozel::workbench::EngineDriver& driver_;
    bool explain_;
    velmozel::workbench::AccountFilter filter_;
    bool first_ = true;
    // Per pipe and slot, the record's bytes at the step before; absent for a null slot.
    std::map<std::string, std::vector<unsigned char>> previous_[2];
    // Per pipe and slot, why the record was null or on its defaults at the step before.
    std::map<std::string, std::string> previous_notes_[2];
};

}  // namespace velmozel_tool
