// SPDX-License-Identifier: Apache-2.0
#pragma once

// The live explorer behind `velmozel explore`: what each of its requests does, with JSON in and JSON out,
// so that the HTTP server around it only routes and guards. One explorer holds one tuning being edited and
// the scene whose steps are the operating points to start from; its requests are served one at a time.
//
// Requests (bodies are JSON objects; every reply is a JSON object, with "error" when refused):
//   State()     -> the scene's steps, the tuning file, the library, and the controls of step 0
//   Run(body)   {"op": CONTROLS, "param": {"block": 17, "param": 9} or null}
//               -> the run of the operating point: its controls, gage values, record charts, where each
//                  field the engine's account names came from ("origins", account_view.h), the fields that
//                  changed since the last run, the tuned parameters, the selected one's chart and node table,
//                  the tuning's state, what changed since the tuning was opened and the time taken
//   Edit(body)  the same as Run plus "set": {"index": I, "value": V} (value I of the selected parameter's
//               data) or {"gage": G, "node": N, "value": V} (node N of gage G); the edit is kept only when
//               the tuning still builds into a container the engine accepts
//   Undo(body)  the same as Run, after taking back the last edit
//   Save(body)  {"overwrite": false} -> {"saved": true} or why not (409 when the file changed on disk)
// CONTROLS are described in operating_point.h.
//
// "since_opened" is the tuning diff (tuning_diff.h, as its JSON) between the tuning as opened and as edited,
// its records part at the operating point (empty while the tuning is as opened), with "figure": the
// selected parameter drawn as opened against as edited when it changed (null otherwise); or {"error": why}.
//
// The operating point runs on a fresh engine created with it, as `velmozel run` runs a scene of that one
// frame: the records shown are what the pipe holds after that frame's call. A scene of two pipes is explored
// on its first pipe's records, with one pipe.

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "diff/tuning_diff.h"
#include "inputs/scene.h"
#include "tuning_document.h"
#include "velmozel/types.h"

namespace velmozel::workbench {

struct Reply {
    int status = 200;
    std::string body;  // JSON
};

class Explorer {
  public:
    // `scene_name` and the tuning's path are shown on the page.
    Explorer(Scene scene, std::string scene_name, TuningDocument tuning);

    Reply State();
    Reply Run(const std::string& body);
    Reply Edit(const std::string& body);
    Reply Undo(const std::string& body);
    Reply Save(const std::string& body);

    // The page (HTML with its style and script inline).
    static std::string Page();

  private:
    struct Slot {
        bool present = false;
        std::vector<unsigned char> bytes;
    };
    using Snapshot = std::vector<Slot>;  // in the order of the record layouts

    static Snapshot SnapshotOf(const zel_output& out, const xo_cp_output& cp);
    // The fields that differ, slot by slot.
    static nlohmann::ordered_json Changes(const Snapshot& was, const Snapshot& is);
    // Applies the request's "set" to the parameter `ref`; false, with the reply in `refusal`, when refused.
    bool ApplyEdit(const nlohmann::json& request, const ParamRef& ref, Reply& refusal);
    // The tuning diff from the tuning as opened to the tuning now, its records at the operating point
    // `state`.
    nlohmann::ordered_json SinceOpened(const FrameState& state, const std::optional<ParamRef>& ref);
    // Run, edit or undo: `action` is "run", "edit" or "undo".
    Reply Handle(const std::string& body, const char* action);

    Scene scene_;
    std::string scene_name_;
    TuningDocument tuning_;
    std::set<std::string> opened_warnings_;              // the checker's warnings on the tuning as opened
    DiffTuning opened_;                                  // the tuning as opened, to diff against
    std::shared_ptr<const TuningEngine> opened_engine_;  // what the blocks evaluate it through
    std::string opened_error_;                           // why it cannot be diffed against, if it cannot
    std::optional<Snapshot> last_;                       // the records of the last run
    std::mutex mutex_;
};

}  // namespace velmozel::workbench
