// SPDX-License-Identifier: Apache-2.0
#pragma once

// A replay of a recording: the engines re-run on the recorded runtime dumps, each completed with what a dump
// lacks (from the recording's scene, matched by frame id, or from the camera's calibration files), with the
// scene's calls that no dump shows (reset steps, frames not dumped) made in between; every replayed record is
// compared with the recorded one, and every compared dump is put in its class.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inputs/scene.h"
#include "replay/recording.h"
#include "velmozel/types.h"

namespace velmozel::workbench {

// What completes the dumps.
struct ReplaySources {
    std::optional<Scene> scene;                  // the scene the recording ran
    std::optional<DefectsValue> defects;         // a static defect list for every dump (replaces the scene's)
    std::optional<SharedArray<float>> tone_map;  // a tone-map curve for every dump (replaces the scene's)
};

// Reads the scene, the static defect list and the tone-map curve from their files; an empty path leaves the
// source out. False, with `error` set, when a file cannot be read or is not what it should hold.
bool LoadReplaySources(const std::string& scene_path, const std::string& defects_path,
                       const std::string& tone_map_path, ReplaySources& out, std::string& error);

struct PipeVersion {
    enum class Source { kRecords, kGiven, kScene, kAssumed };
    int version = 0;
    Source source = Source::kRecords;
};

// The pipe version of each replayed pipe: `given`, else as its images show, else as the scene states for it,
// else assumed (0, or 2 where a video-HDR record shows).
std::vector<PipeVersion> ChoosePipeVersions(const Recording& recording, const ReplaySources& sources,
                                            const std::optional<int>& given);

// One replayed pipe of one dump number.
struct PipeReplay {
    enum class Outcome {
        kNotCompared,    // no kernel-record image
        kReproduced,     // every record matches
        kLackingInputs,  // the differing records read inputs the replay lacked
        kTuningDiffers,  // as far as the replay had the inputs, only tuned fields differ: the tuning given is
                         // likely not the recording's
        kFault,          // a record differs although every input it reads was present
    };
    int index = 0;  // the dump's number and id
    int id = 1;
    int64_t frame_id = 0;
    // The inputs in which the dump and its scene frame differ, each named at its first dump only; the dump's
    // values are used.
    std::vector<std::string> scene_differences;
    Outcome outcome = Outcome::kNotCompared;
    bool image_unreadable = false;  // an image is there but cannot be read (Recording::unreadable)
    int matching = 0;               // records equal to the recorded ones
    std::vector<RecordDifference> differences;
};

// A call of the replay, in order.
struct ReplayEvent {
    enum class Kind {
        kReset,        // a reset step of the scene
        kSceneFrames,  // consecutive frames of the scene that no dump shows
        kDump,         // a recorded dump number
    };
    Kind kind = Kind::kDump;
    size_t scene_frame = 0;         // kReset: the reset step's position in the scene's "frames"
    int64_t frame_id = 0;           // kReset: the frame id it ran with; kSceneFrames: the first frame's
    int64_t frames = 0;             // kSceneFrames: how many
    std::vector<PipeReplay> pipes;  // kDump: one per replayed pipe
};

struct ReplayResult {
    std::vector<ReplayEvent> events;
    int compared = 0;    // pipe dumps with a kernel-record image
    int reproduced = 0;  // of them: every record matches
    int lacking = 0;     // of them: differing only where the replay lacked inputs
    int tuning = 0;      // of them: differing, beyond those, only in tuned fields (kTuningDiffers)
    int faulty = 0;      // of them: a record differs although every input was present
    // Every input named by a dump of the `lacking` class, in the order first named.
    std::vector<std::string> lacking_inputs;
};

// Replays `recording` with the pipe versions `versions` and the tuning `tuning` (null: built-in defaults).
// The dumps carry no tuning identity: a record whose every differing field is tuned (by the engine's account
// of the replayed call), or that is null or present as the tuning decides, depends on the tuning, which is
// lacking without one (kLackingInputs) and likely other than the recording's with one (kTuningDiffers).
// False, with `error` set, when the engines cannot be created.
bool Replay(const Recording& recording, const ReplaySources& sources,
            const std::vector<PipeVersion>& versions, const xo_binary_data* tuning, ReplayResult& out,
            std::string& error);

}  // namespace velmozel::workbench
