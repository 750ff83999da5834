// SPDX-License-Identifier: Apache-2.0
#pragma once

// The record-identity corpus: scenes that the engine plays, each a tuning, a pipe version and a sequence of
// frames, and a way to play one through the pipes a caller gives.
//
// The corpus: the example scene with the example tuning; a sequence over the full tuning that changes gain,
// colour temperature, tuning index and frame use, repeats frames, comes back to earlier gage values, leaves
// inputs out and resets; the same sequence over a small tuning of the other gages; new lens-shading grids
// every frame at several resolutions; each on pipe versions 0 to 2; and in the Vek library two pipes with and
// without the copy of the main configuration and the low-light step.
//
// A description, a scene or a tuning of the source tree that cannot be read throws std::runtime_error.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "inputs/scene.h"
#include "velmozel/types.h"

namespace velmozel {
namespace identity {

struct Step {
    bool reset = false;
    std::array<velmozel::workbench::FrameState, 2> pipes;  // the second is used by two-pipe cases only
};

struct Case {
    std::string name;
    const std::vector<char>* tuning = nullptr;  // null: the engine runs on its defaults
    int pipe_version = 0;
    int pipes = 1;
    std::vector<Step> steps;
};

// The cases of the corpus, in a fixed order.
std::vector<Case> Corpus();

// The tuning containers the cases play, each with the description it is built from (a path in the source
// tree).
std::vector<std::pair<std::string, const std::vector<char>*>> CorpusTunings();

// Plays the case: constructs its engine with the first step's records and runs or resets it at every step.
// A one-pipe case hands its records to `first`; a two-pipe case (Vek library) to `first` and `second`. The
// pipes report the case's pipe version. With `account`, every engine keeps the account of its calls
// (velmozel/frame_account.h) from the first call on.
void Play(const Case& c, ISPPipe& first, ISPPipe& second, bool account = false);

}  // namespace identity
}  // namespace velmozel
