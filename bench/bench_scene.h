// SPDX-License-Identifier: Apache-2.0
#pragma once

// The inputs of the benchmarks: the example tunings and scene (examples/), and the frames built from them.

#include <cstdint>
#include <memory>
#include <vector>

#include "inputs/scene.h"
#include "support/velmo_runtime.h"
#include "velmozel/velmozel.h"

// The example tuning (examples/tuning.json built into a container), the full tuning
// (examples/full_tuning.json: every parameter the kernels read, at a real module's size) and the example
// scene (examples/scene.json). Read once; a missing or faulty file ends the process with a message.
struct ExampleInputs {
    std::vector<char> tuning;
    std::vector<char> full_tuning;
    velmozel::workbench::Scene scene;
};
const ExampleInputs& Example();

// Which tuning an engine of the benchmarks is created with.
enum class BenchTuning { kNone, kExample, kFull };

// The tuning as the engine takes it (an empty blob for kNone).
xo_binary_data TuningBlob(BenchTuning tuning);

// The example tuning as the engine takes it.
xo_binary_data ExampleTuning();

// The first frame of the example scene at width x height, with every runtime input present: the scene's
// shading grids, weight grid, gamma curve and colour matrix, plus a tone-map curve, a focus rectangle and
// `defects` static defects spread over the window (`changed` says whether the list is new this frame). The
// window keeps the scene's position in the sensor crop (48 pixels from the left, 216 from the top).
// `new_grids` sets grid_update, as the scene's first frame does; its later frames hand the same grids over
// with grid_update 0, which lets the engine keep the tables it resampled.
velmozel::workbench::FrameState BenchFrameState(uint16_t width, uint16_t height, int defects, bool changed,
                                                bool new_grids = false);

// The characterisation record of the example scene (colour order and saturation levels).
class BenchCmc {
  public:
    BenchCmc();
    BenchCmc(const BenchCmc&) = delete;
    BenchCmc& operator=(const BenchCmc&) = delete;
    const xo_cmc_t* cmc() const { return &cmc_; }

  private:
    cmc_general_t general_{};
    cmc_saturation_level_t saturation_{};
    xo_cmc_t cmc_{};
};

// A pipe object that takes the records and keeps nothing, as cheap as a pipe can be.
class NullPipe : public ISPPipe {
  public:
    explicit NullPipe(pipe_ver ver) : ver_(ver) {}
    int SetCpConfig(xo_cp_output) override { return 0; }
    int SetIspConfig(zel_output out) override {
        last_ = out;
        return 0;
    }
    pipe_ver GetPipeVer() override { return ver_; }
    const zel_output& last() const { return last_; }

  private:
    pipe_ver ver_;
    zel_output last_{};
};

// The pipe version of the example scene.
ISPPipe::pipe_ver ExamplePipeVersion();
