#pragma once

// `velmozel replay PREFIX`: re-runs the engine on recorded runtime dumps and compares its records with the
// kernel-record images recorded next to them.

#include <optional>
#include <string>

namespace velmozel_tool {

struct ReplayOptions {
    std::string prefix;  // as the dumps were written: "/tmp/ZelDump", or "DIR/ZelDump" for `run --out DIR`
    std::string tuning_path;  // the tuning the recording ran with; empty: built-in defaults
    std::string scene_path;   // a scene whose engine part (characterisation) the recording ran with
    std::string library;  // empty: as the images show (an RGB-IR or video-HDR record needs the Vek library)
    std::optional<int> pipe_version;  // empty: as the images show
    std::optional<int> id;            // the dump number of the files to replay, when several are present
};

// 0: every recorded record is reproduced; 1: some differ; 2: the dumps or the input cannot be used.
int ReplayCommand(const ReplayOptions& options);

}  // namespace velmozel_tool
