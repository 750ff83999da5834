// SPDX-License-Identifier: Apache-2.0
#pragma once

// `velmozel replay PREFIX`: re-runs the engine on recorded runtime dumps and compares its records with the
// kernel-record images recorded next to them. What a runtime dump does not hold (the static defect list, the
// tone-map curve, three flags, reset steps and frames that were not dumped) comes from the recording's scene,
// matched to the dumps by frame id, or from the camera's calibration files.

#include <optional>
#include <string>

namespace CLI {
class App;
}  // namespace CLI

namespace velmozel_tool {

struct ReplayOptions {
    std::string prefix;  // as the dumps were written: "/tmp/ZelDump", or "DIR/ZelDump" for `run --out DIR`
    std::string tuning_path;    // the tuning the recording ran with; empty: built-in defaults
    std::string scene_path;     // the scene the recording ran: its engine part and what the dumps lack
    std::string defects_path;   // a static defect list (a scene's "static_defects" object) for every dump
    std::string tone_map_path;  // a tone-map curve (a JSON array of numbers) for every dump
    std::string library;  // empty: as the images show (an RGB-IR or video-HDR record needs the Vek library)
    std::optional<int> pipe_version;  // empty: as the images show
    std::optional<int> id;            // the dump number of the files to replay, when several are present
    bool strict = false;              // any difference is a failure, also where the dumps lack inputs
    bool explain = false;             // name where each differing field came from (the engine's account)
};

// 0: every record is reproduced, or the differing ones read inputs the dumps lack, the tuning among them when
// none is given (unless `strict`); 1: a record differs although every input it reads was present, or, with a
// tuning given, only in fields the tuning decides (which the dumps cannot confirm is the recording's) (with
// `strict`: any record differs); 2: the dumps or the input cannot be used.
int ReplayCommand(const ReplayOptions& options);

// Adds `replay` to `app`; running it sets `status`.
void AddReplayCommand(CLI::App& app, int& status);

}  // namespace velmozel_tool
