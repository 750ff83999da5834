// SPDX-License-Identifier: Apache-2.0
#pragma once

// Two tunings compared through the engine that reads them: what changed in the tuning as the engine reads it,
// and what that does to the kernel records over a set of operating points.
//
// The tuning part compares the containers as read back (tuning::ShowContainer), so two containers holding
// the same tuning in different layouts are the same tuning, and a description is compared as the container
// it builds (values rounded and saturated to their stored types). Container records are matched by
// position, tuning sections by tuning record and frame-use index (a section both frame uses share is one
// section), and within a section gages, domains, kernel records and parameters by id, the first of an id as
// the engine reads it.
//
// The records part runs both tunings over the same operating points (the frames of a scene, or the points
// of a grid laid out as a scene of one frame per point) and compares every record field after every frame.
//
// The JSON (TuningDiffJson), every field always present:
//   {
//     "same": false,                 // the two are the same tuning (the tool exits 0)
//     "library": "single",
//     "old": "a.bin", "new": "b.json",
//     "tuning": [                    // one entry per change: the records but CPF ones in order, then the CPF
//                                    // records in tuning-index order, each section by section
//       {"what": "parameter",         // "record", "section", "gage", "domain", "kernel" or "parameter"
//        "change": "changed",         // "added", "removed" or "changed"
//        "record": 1,                 // position of the container record (-1: not applicable, and so below)
//        "tuning_index": 0,           // position among the CPF records
//        "frame_uses": [0, 1],        // frame-use indices of the section
//        "gage": -1, "domain": -1, "block": 17, "kernel": "bnr", "param": 9,
//        "text": "bnr parameter 9: 1 of 6 values changed, largest change 4",
//        "details": ["type u8 -> s16"],          // what changed besides values
//        "axes": ["total_gain", "color_temperature"],   // the gages of the parameter's domain, outer first
//        "values": [{"index": 2, "element": 0, "nodes": [4, 2800], "old": 10, "new": 14}],
//        "largest": 4,                // largest |new - old| of the values above
//        "reach": "kernel",           // parameters: "kernel" (its change reaches a kernel), "no_kernel" (no
//                                     // kernel reads it), "other_library" (read only by the other library),
//                                     // "unusable" (the engine cannot use it), "recomputed" (the kernel
//                                     // recomputes the field it fills), "" for other entries
//        "reach_text": "",            // why, in the tuning checker's words
//        "fields": ["bnr.tuned_9"]}   // the record fields its readers fill
//     ],
//     "records": {
//       "source": "default grid: gain 1 .. 16 (5 points) x cct 2800 .. 6500 (5 points), ...",
//       "points": [{"index": 0, "step": 0, "frame_id": 0, "pipe_version": 0, "frame_use": 0,
//                   "tuning_index": 0, "gain": 1, "digital_gain": 1, "cct": 2800, "exposure_time": null}],
//       "fields": [
//         {"pipe": 0, "slot": "bnr", "field": "tuned_9",   // field "" : the record itself, present in
//                                                           // one run and null in the other (values 1 / 0)
//          "points": 12,              // operating points at which it moved
//          "largest": 4, "at": 3, "element": 0, "old": 10, "new": 14,   // the largest move: where, what
//          "by_point": [0, 0, 4, ...]}   // per operating point, the largest |new - old| of its elements
//       ]
//     }
//   }

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "inputs/scene.h"
#include "tuning/writer.h"
#include "velmozel/types.h"

namespace velmozel::workbench {

// A tuning to compare: the container the engine reads and what it holds.
struct DiffTuning {
    std::string name;                       // how messages name it: its path, or what the caller calls it
    bool none = false;                      // no tuning at all: the engine runs on its built-in defaults
    std::string bytes;                      // the container; empty when `none`
    velmozel::tuning::Container container;  // read back from `bytes`, as the engine reads it
};

// Loads a tuning container or description (told apart by content: a description is JSON text). "/dev/null"
// (what git passes for a file added or removed) is no tuning. False, with `error` set, when the file cannot
// be read, is not a valid description or is a container the engine rejects.
bool LoadDiffTuning(const std::string& path, DiffTuning& out, std::string& error);

// The same for the bytes of a container; `name` names it.
bool DiffTuningFromBytes(std::string bytes, const std::string& name, DiffTuning& out, std::string& error);

// The same for a description held in memory (the explorer's edited tuning); `name` names it.
bool DiffTuningOf(const velmozel::tuning::Container& container, const std::string& name, DiffTuning& out,
                  std::string& error);

// One value of a parameter that changed.
struct ValueChange {
    size_t index = 0;           // position in the parameter's data
    size_t element = 0;         // element within its node
    std::vector<double> nodes;  // the gage values of its node, outer gage first (the new tuning's)
    double old_value = 0;
    double new_value = 0;
};

// One change of the tuning.
struct TuningChange {
    std::string what;    // "record", "section", "gage", "domain", "kernel" or "parameter"
    std::string change;  // "added", "removed" or "changed"
    int record = -1;
    int tuning_index = -1;
    std::vector<int> frame_uses;
    int gage = -1;
    int domain = -1;
    int block = -1;
    int param = -1;
    std::string text;
    std::vector<std::string> details;
    // Parameters only.
    std::vector<std::string> axes;
    std::vector<ValueChange> values;
    double largest = 0;
    std::string reach;
    std::string reach_text;
    std::vector<std::string> fields;
};

// What changed from `old_t` to `new_t`, as the engine reads them (the checker of this library says what a
// parameter's change reaches). Empty when they are the same tuning.
std::vector<TuningChange> DiffTunings(const DiffTuning& old_t, const DiffTuning& new_t);

// One operating point: a frame both tunings ran.
struct OperatingPoint {
    size_t step = 0;  // the scene's frame entry (its position in "frames"), or the grid point
    int64_t frame_id = 0;
    int pipe_version = 0;
    int frame_use = 0;
    int tuning_index = 0;
    std::optional<double> gain;  // analog gain; absent without an exposure record
    std::optional<double> digital_gain;
    std::optional<double> cct;  // absent without white-balance results
    std::optional<double> exposure_time;
};

// A record field that moved.
struct FieldMove {
    int pipe = 0;
    std::string slot;
    std::string field;  // empty: the record itself is present in one run and null in the other
    size_t points = 0;  // operating points at which it moved
    double largest = 0;
    size_t at = 0;  // the operating point of the largest move
    size_t element = 0;
    double old_value = 0;
    double new_value = 0;
    std::vector<double> by_point;  // per operating point, the largest |new - old| of its elements
    // Where in the record layouts it is, for ordering.
    size_t layout = 0;
    size_t field_index = 0;
};

struct RecordsDiff {
    std::string source;  // the operating points, in words
    std::vector<OperatingPoint> points;
    std::vector<FieldMove> fields;  // in record layout order
};

// The operating points to run both tunings over.
struct DiffPoints {
    // The frames of this scene (when `grid` is empty), or the base of the grid: its engine setup and its
    // first frame. Null: a frame with every runtime input the kernels read (DiffBaseSceneText), laid out on
    // the pipe versions the tunings need.
    const Scene* scene = nullptr;
    std::string scene_name;  // for `source`
    // "gain=1:64:8,cct=2300:7500:6": KEY=FROM:TO:COUNT, COUNT points evenly spaced from FROM to TO, for the
    // keys of `tuning eval --sweep` (gain, digital-gain, cct, exposure-time). Empty with a scene: the
    // scene's frames. Empty without a scene: the default grid over the gages the two tunings use (their
    // nodes and the midpoints between them).
    std::string grid;
};

// The scene a grid is laid on without a scene of the caller's: one frame with every runtime input the
// kernels read, on a characterised sensor, so that every kernel hands its record over.
const char* DiffBaseSceneText();

// The scenes the operating points of `points` stand for (one per pipe version), with `source` saying what
// they are. A grid covers the frame uses (every frame use but 1, and 1 when a tuning has a section of its
// own for it) and the tuning indices (every CPF record) the two tunings hold, and without a scene of the
// caller's the pipe versions: 0 and 1 (the two forms of the YUV-P1 group), and 2 (video HDR) on the Vek
// library. False, with `error` set, for a grid that cannot be read.
bool PlanOperatingPoints(const DiffTuning& old_t, const DiffTuning& new_t, const DiffPoints& points,
                         std::vector<Scene>& out, std::string& source, std::string& error);

// Runs both tunings over the frames of `scenes`, one after the other (fresh engines for each), and compares
// what every pipe holds (the latest record of every slot handed over) after every frame. False, with
// `error` set, when the engines cannot be made.
bool DiffRecords(const DiffTuning& old_t, const DiffTuning& new_t, const std::vector<Scene>& scenes,
                 RecordsDiff& out, std::string& error);
bool DiffRecords(const DiffTuning& old_t, const DiffTuning& new_t, const Scene& scene, RecordsDiff& out,
                 std::string& error);

// The same at one operating point: a fresh engine per tuning created with `state` and run once, as the
// explorer runs its operating point (what the pipe holds: the records of the creation and of the run).
bool DiffRecordsAt(const DiffTuning& old_t, const DiffTuning& new_t, const EngineSetup& engine,
                   const FrameState& state, RecordsDiff& out, std::string& error);

struct TuningDiff {
    std::string library;  // LibraryName()
    std::string old_name;
    std::string new_name;
    std::vector<TuningChange> tuning;
    RecordsDiff records;

    bool Same() const { return tuning.empty(); }
};

// The whole diff: the tuning part, and the records part over `points`.
bool DiffTuningsAndRecords(const DiffTuning& old_t, const DiffTuning& new_t, const DiffPoints& points,
                           TuningDiff& out, std::string& error);

// The diff as JSON (above).
nlohmann::ordered_json TuningDiffJson(const TuningDiff& diff);

// The diff as text: one screen first (what changed in the tuning, one line each; the record fields that
// moved, one line each), then the details (every changed value, every operating point of a move).
std::string TuningDiffText(const TuningDiff& diff);

}  // namespace velmozel::workbench
