// SPDX-License-Identifier: Apache-2.0
// A tuning container from fuzz bytes: the tuning checker, then engine construction, one Run, one Reset,
// destruction, with the example scene's first frame. The Vek library drives two video-HDR pipes with the
// low-light step on.

#include <cstddef>
#include <cstdint>

#include "engine_session.h"
#include "example_inputs.h"
#include "velmozel/tuning_check.h"

namespace {

// Pipe p's record of the example scene's first frame.
OrlaZelRuntimeParams Frame(int p) {
    static const velmozel::workbench::RuntimeRecord records[2] = {
        velmozel::workbench::RuntimeRecord(ExampleScene().steps.front().pipes[0]),
        velmozel::workbench::RuntimeRecord(ExampleScene().steps.front().pipes[1])};
    OrlaZelRuntimeParams rt = records[p].rt();
    rt.ull2_enable = 1;
    rt.copy_main_config = p == 1;
    return rt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const xo_binary_data tuning{size > 0 ? data : nullptr, static_cast<uint32_t>(size)};
    cmc_general_t general{};
    cmc_saturation_level_t saturation{{}, {1023, 1023, 1023, 1023}};
    const xo_cmc_t cmc{{}, &general, {}, &saturation};

    SessionSetup setup;
    setup.cmc = &cmc;
    setup.tuning = &tuning;
    setup.versions[0] = setup.versions[1] = VELMOZEL_VEK ? ISPPipe::pipe_ver_c0_vhdr : ISPPipe::pipe_ver_c0;
    setup.two_pipes = VELMOZEL_VEK;

    // The checker walks whatever the engine accepts.
    velmozel::CheckTuning(data, size);

    EngineSession session(setup, Frame(0));
    const OrlaZelRuntimeParams rts[2] = {Frame(0), Frame(1)};
    session.Run(rts, 2);
    session.Reset(Frame(0));
    return 0;
}
