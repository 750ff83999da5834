// SPDX-License-Identifier: Apache-2.0
#pragma once

// The report page: one self-contained HTML file (styles, script and charts inline) with a step selector that
// shows one step of the run at a time, and a tuning part shared by every step.
//
// Every chart is a <figure class="chart" data-chart="KIND"> holding its SVG and, in a
// <script type="application/json" class="chart-data"> block, the data it draws: for a chart of a kernel
// record, {"slot": ..., "fields": {FIELD: value or values}} with the record's field names as
// `velmozel run --format json` prints them (a table may be given as its leading part, the part in use).

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmozel::workbench {
namespace report {

// The page's style sheet, which every chart is drawn for.
const char* Style();

// One chart: caption, SVG, the data it draws and an optional note under it.
std::string Figure(const std::string& kind, const std::string& caption, const std::string& svg,
                   const nlohmann::ordered_json& data, const std::string& note = "");

// JSON text that may stand inside a <script> element.
std::string ScriptJson(const nlohmann::ordered_json& data);

// A note in place of a chart whose record is not there.
std::string Absent(const std::string& kind, const std::string& caption, const std::string& why);

// A page of its own (no steps) with the report's style: a header with `title`, then `body_html`. Its script
// reads every chart's data and marks <body data-ready="N"> with the number it read.
std::string PlainPage(const std::string& title, const std::string& body_html);

struct StepEntry {
    std::string id;     // "3"
    std::string label;  // "step 3: frame 2 (gain ramp)"
};

class Page {
  public:
    Page(const std::string& title, const std::string& summary_html);
    void AddStep(const StepEntry& step, const std::string& section_html);
    void AddTuning(const std::string& html);
    std::string Html() const;

  private:
    std::string title_;
    std::string summary_;
    std::vector<StepEntry> steps_;
    std::string step_sections_;
    std::string tuning_;
};

}  // namespace report
}  // namespace velmozel::workbench
