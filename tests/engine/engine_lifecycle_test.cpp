// SPDX-License-Identifier: Apache-2.0
// The engine's life through its public facade: construction, Run, Reset and the hand-overs to the pipe.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "support/velmo_runtime.h"
#include "velmozel/velmozel.h"

namespace {

// Drives the engine through its public facade with a pipe that records each hand-over, then
// compares the recorded call names, pointers and counts. Construction already makes one ISP
// hand-over, just as Reset does, while Run adds the CP configuration after it; a test therefore
// clears the recorder first or counts the construction in. One test works on the implementation
// class instead, because it reads the engine's parameters and output directly. The last one checks
// the step every facade call relies on, the translation of the public runtime record into the
// internal one.
TEST(EngineLifecycle, ConstructionResetsAndHandsOverOnce) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZel zel(&pipe, nullptr, nullptr, ToVelmo(b.Typical()), 0, 0);
    ASSERT_EQ(pipe.calls, (std::vector<std::string>{"SetIspConfig"}));
}

TEST(EngineLifecycle, RunHandsOverIspThenCpAndResetOnlyIsp) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZel zel(&pipe, nullptr, nullptr, ToVelmo(b.Typical()), 0, 0);
    // Drops the construction's hand-over, so the lists below hold one call's work; comparing whole
    // vectors checks the order and rules out extra calls.
    pipe.clear();
    zel.Run(ToVelmo(b.Typical()));
    EXPECT_EQ(pipe.calls, (std::vector<std::string>{"SetIspConfig", "SetCpConfig"}));
    pipe.clear();
    zel.Reset(ToVelmo(b.Typical()));
    EXPECT_EQ(pipe.calls, (std::vector<std::string>{"SetIspConfig"}));
}

TEST(EngineLifecycle, HandedPointersStayAtFixedAddresses) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZel zel(&pipe, nullptr, nullptr, ToVelmo(b.Typical()), 0, 0);
    for (int i = 0; i < 3; ++i) zel.Run(ToVelmo(b.Typical()));
    zel.Reset(ToVelmo(b.Typical()));
    // The construction's output is the reference for the four that follow, three from Run and one
    // from Reset.
    const zel_output& first = pipe.outputs.front();
    for (const zel_output& o : pipe.outputs) {
        // Reads the struct as a plain array of pointers, which holds only while its first 18 slots
        // are object pointers with nothing between them. A layout change has to be matched by the
        // bound of the loop.
        const void* const* a = reinterpret_cast<const void* const*>(&first);
        const void* const* c = reinterpret_cast<const void* const*>(&o);
        for (int slot = 0; slot < 18; ++slot) {
            // A record may be published in one hand-over and left null in another, so only slots
            // set on both sides are compared.
            if (a[slot] != nullptr && c[slot] != nullptr) {
                EXPECT_EQ(a[slot], c[slot]) << "slot " << slot;
            }
        }
    }
}

TEST(EngineLifecycle, NullPipeAndNullTuningStillComputeEveryRecord) {
    RuntimeBuilder b;
    VelmoZelImpl engine(nullptr, nullptr, nullptr, b.Typical(), 0, 0);
    engine.Run(b.Typical());
    // An empty record right after a typical one: Run has to cope with inputs that disappear
    // between frames.
    engine.Run(RuntimeBuilder::Empty());
    engine.Reset(RuntimeBuilder::Empty());
    EXPECT_EQ(engine.Params().cpffs.size(), 0u);
    // One row of empty machine cells.
    ASSERT_EQ(engine.Params().machines.cells.size(), 2u);
    EXPECT_EQ(engine.Params().machines.cells[0], nullptr);
    EXPECT_EQ(engine.Params().machines.cells[1], nullptr);
    // Without a pipe the B0 form of the YUV-P1 group is in use.
    EXPECT_EQ(engine.Output().yuvp1_c0, nullptr);
}

TEST(EngineLifecycle, AllNullRuntimeRecordIsValid) {
    RecordingPipe pipe;
    VelmoZel zel(&pipe, nullptr, nullptr, ToVelmo(RuntimeBuilder::Empty()), 0, 0);
    zel.Run(ToVelmo(RuntimeBuilder::Empty()));
    zel.Reset(ToVelmo(RuntimeBuilder::Empty()));
    // Construction, Run and Reset give one output each, 1 + 1 + 1 = 3, so missing inputs do not
    // suppress a hand-over.
    EXPECT_EQ(pipe.outputs.size(), 3u);
}

TEST(EngineLifecycle, SingleLibraryNeverPublishesVekRecords) {
    for (auto ver : {ISPPipe::pipe_ver_b0, ISPPipe::pipe_ver_c0, ISPPipe::pipe_ver_c0_vhdr}) {
        RecordingPipe pipe(ver);
        RuntimeBuilder b;
        VelmoZel zel(&pipe, nullptr, nullptr, ToVelmo(b.Typical()), 0, 0);
        zel.Run(ToVelmo(b.Typical()));
        zel.Reset(ToVelmo(b.Typical()));
        // The macro is used as a value, so it must be defined as 0 or 1. With 1 the calls above
        // still run for each pipe version, but the null checks do not apply.
        if (VELMOZEL_VEK) continue;
        for (const zel_output& o : pipe.outputs) EXPECT_EQ(o.rgbir, nullptr);
        for (const xo_cp_output& cp : pipe.cp_outputs) EXPECT_EQ(cp.vhdr, nullptr);
    }
}

TEST(FacadeConversion, CopiesEveryFieldAndClearsTheFlags) {
    RuntimeBuilder b;
    OrlaZelRuntimeParams src = b.Typical();
    src.frame_id = -7;
    src.frame_use = xo_ume_frame_use_still;
    src.tuning_index = 3;
    src.aux_value = 0xdeadbeef;
    src.manual_brightness = -1;
    // The manual settings differ from each other and alternate in sign, so swapped fields or a
    // lost sign show up.
    src.manual_contrast = 2;
    src.manual_hue = -3;
    src.manual_saturation = 4;
    src.manual_sharpness = -5;
    src.effects = 0x7ff;
    src.focus_rect = &b.focus;
    const VelmoZelRuntimeParams in = ToVelmo(src);

    OrlaZelRuntimeParams out;
    // Starts the target from all-ones bytes, so the three flags checked last read as 0 only if the
    // conversion clears them.
    std::memset(&out, 0xff, sizeof(out));
    VelmoZel zel(nullptr, nullptr, nullptr, in, 0, 0);
    zel.ConvertRuntimeVelmoToOrla(in, out);
// One field name gives both sides of the comparison and the failure text. A field added to the
// record needs its own line here.
#define EXPECT_FIELD(f) EXPECT_EQ(out.f, in.f) << #f
    EXPECT_FIELD(frame_id);
    EXPECT_FIELD(frame_use);
    EXPECT_FIELD(tuning_index);
    EXPECT_FIELD(frame_params);
    EXPECT_FIELD(resolution);
    EXPECT_FIELD(aux_input);
    EXPECT_FIELD(exposure);
    EXPECT_FIELD(ae_weight_grid);
    EXPECT_FIELD(awb_results);
    EXPECT_FIELD(tone_curves);
    EXPECT_FIELD(color_params);
    EXPECT_FIELD(shading_params);
    EXPECT_FIELD(aux_value);
    EXPECT_FIELD(manual_brightness);
    EXPECT_FIELD(manual_contrast);
    EXPECT_FIELD(manual_hue);
    EXPECT_FIELD(manual_saturation);
    EXPECT_FIELD(manual_sharpness);
    EXPECT_FIELD(effects);
    EXPECT_FIELD(focus_rect);
    EXPECT_FIELD(static_defects);
#undef EXPECT_FIELD
    EXPECT_EQ(out.linear_gamma, 0);
    EXPECT_EQ(out.copy_main_config, 0);
    EXPECT_EQ(out.ull2_enable, 0);
}

}  // namespace
