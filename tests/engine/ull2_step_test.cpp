// SPDX-License-Identifier: Apache-2.0
// The per-frame low-light step of the engine: the ULL2 table evaluated at the frame's total gain.

#include <gtest/gtest.h>

#include <vector>

#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "tuning/writer.h"

namespace {

using namespace velmozel::tuning;

// A container with a ULL2 table (keys 1, 2, 4) before a small CPF record.
std::vector<char> Ull2Blob() {
    Ull2Record ull2;
    ull2.skip = 1;
    ull2.entries = {
        {1.0f, {{0, 0, 0, 0, 64, 192}}},
        {2.0f, {{0, 0, 0, 0, 128, 64}}},
        {4.0f, {{0, 0, 0, 0, 200, 10}}},
    };
    Section s;
    s.gages = {{1, 6, NodeType_f32, {1.0, 8.0}}};
    s.domains = {{10, {1}}};
    s.records = {{Blocks_BNR, {{3, Type_s16, 0, 10, {1}, {10, 20}}}}};
    CpfRecord cpf;
    cpf.sections = {s};
    cpf.use = {{0, 0}};
    Container c;
    c.records = {ull2, cpf};
    return BuildContainer(c);
}

class Ull2Step : public ::testing::Test {
  protected:
    OrlaZelRuntimeParams Frame(float analog, float digital, uint8_t enable = 1) {
        b.exposure.analog_gain = analog;
        b.exposure.digital_gain = digital;
        OrlaZelRuntimeParams rt = b.Typical();
        rt.ull2_enable = enable;
        return rt;
    }

    std::vector<char> blob = Ull2Blob();
    xo_binary_data data{blob.data(), static_cast<uint32_t>(blob.size())};
    RuntimeBuilder b;
    VelmoZelImpl engine{nullptr, nullptr, &data, RuntimeBuilder::Empty(), 0, 0};
};

#if VELMOZEL_VEK

TEST_F(Ull2Step, FactorsAreTheBlendedBytesOver128) {
    ASSERT_EQ(engine.Params().cpffs.size(), 1u);
    struct Case {
        float analog, digital;
        float a, b;  // tuning[5] / 128 and tuning[4] / 128
    };
    const Case cases[] = {
        {1.0f, 1.0f, 192 / 128.0f, 64 / 128.0f},  // at the first key
        {0.5f, 1.0f, 192 / 128.0f, 64 / 128.0f},  // below it
        {1.0f, 1.5f, 128 / 128.0f, 96 / 128.0f},  // total gain 1.5: the mean of entries 0 and 1
        {3.0f, 1.0f, 10 / 128.0f, 200 / 128.0f},  // between the last two keys: the last entry
        {4.0f, 4.0f, 10 / 128.0f, 200 / 128.0f},  // above the last key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.analog << " x " << c.digital);
        engine.Run(Frame(c.analog, c.digital));
        EXPECT_TRUE(engine.Params().ull2_valid);
        EXPECT_EQ(engine.Params().ull2_denoise_a, c.a);
        EXPECT_EQ(engine.Params().ull2_denoise_b, c.b);
    }
}

TEST_F(Ull2Step, DisabledOrWithoutExposureTheFrameIsNotValid) {
    engine.Run(Frame(1.0f, 1.0f));
    ASSERT_TRUE(engine.Params().ull2_valid);

    // Flag off: not valid, the factors stay as they were.
    engine.Run(Frame(4.0f, 4.0f, 0));
    EXPECT_FALSE(engine.Params().ull2_valid);
    EXPECT_EQ(engine.Params().ull2_denoise_a, 1.5f);
    EXPECT_EQ(engine.Params().ull2_denoise_b, 0.5f);

    // Flag on without an exposure: a failed interpolation.
    engine.Run(Frame(1.0f, 1.0f));
    ASSERT_TRUE(engine.Params().ull2_valid);
    OrlaZelRuntimeParams rt = Frame(4.0f, 4.0f);
    rt.exposure = nullptr;
    engine.Run(rt);
    EXPECT_FALSE(engine.Params().ull2_valid);

    // Reset performs no low-light step.
    engine.Run(Frame(1.0f, 1.0f));
    engine.Reset(Frame(4.0f, 4.0f));
    EXPECT_TRUE(engine.Params().ull2_valid);
    EXPECT_EQ(engine.Params().ull2_denoise_a, 1.5f);
}

TEST(Ull2StepDefault, WithoutARecordTheFactorsAreOne) {
    RuntimeBuilder b;
    VelmoZelImpl engine(nullptr, nullptr, nullptr, b.Typical(), 0, 0);
    OrlaZelRuntimeParams rt = b.Typical();
    rt.ull2_enable = 1;
    engine.Run(rt);
    EXPECT_TRUE(engine.Params().ull2_valid);
    EXPECT_EQ(engine.Params().ull2_denoise_a, 1.0f);
    EXPECT_EQ(engine.Params().ull2_denoise_b, 1.0f);
}

#else

// libVelmoZel has no low-light step and hands over no RGB-IR or video-HDR record, whatever the frame asks.
TEST_F(Ull2Step, SingleLibraryNeverSetsTheFactors) {
    RecordingPipe pipe(ISPPipe::pipe_ver_c0_vhdr);
    VelmoZelImpl with_pipe(&pipe, nullptr, &data, RuntimeBuilder::Empty(), 0, 0);
    for (float gain : {1.0f, 1.5f, 4.0f}) {
        engine.Run(Frame(gain, 1.0f));
        EXPECT_FALSE(engine.Params().ull2_valid);
        EXPECT_EQ(engine.Params().ull2_denoise_a, 0.0f);
        EXPECT_EQ(engine.Params().ull2_denoise_b, 0.0f);
        with_pipe.Run(Frame(gain, 1.0f));
    }
    with_pipe.Reset(Frame(1.0f, 1.0f));
    for (const zel_output& o : pipe.outputs) EXPECT_EQ(o.rgbir, nullptr);
    for (const xo_cp_output& cp : pipe.cp_outputs) EXPECT_EQ(cp.vhdr, nullptr);
    EXPECT_EQ(pipe.outputs.size(), 5u);
    EXPECT_EQ(pipe.cp_outputs.size(), 3u);
}

#endif

}  // namespace
