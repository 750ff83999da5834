// SPDX-License-Identifier: Apache-2.0
// Advanced noise reduction: the centre from the output resolution, the beta scaling, and the tuned fields
// with their defaults.

#include "kernels/bayer/anr.h"

#include <gtest/gtest.h>

#include <cstring>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "support/block_tuning.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"

namespace {

// Drives the noise reduction block mostly through a whole engine: a test builds a runtime record,
// runs a frame, then reads the record that the recording pipe was last given. Expected values
// start from the defaults object, and each test overlays just the fields its tuning should change.
// The beta rule is the exception: it is tested on a block built directly over a local record, so
// its input can be set by hand. A record pointer taken from the pipe refers to the engine's own
// storage, so it must not be used after that engine is gone.
TEST(AnrCentre, FromTheOutputResolution) {
    struct Case {
        uint16_t width, height;
        int16_t center_x, center_y;
        uint32_t x_sqr, y_sqr;
        int16_t radial_shift;
    };
    // The shift is log2 of the summed squares, rounded to nearest, minus 8: 20.21 gives 20 and
    // then 12. An empty radius counts as -32, which gives -40. The centre is the negated half
    // size, with odd sizes rounded down (8191 gives -4095) and the result held at -4096, so 9000
    // does not give -4500.
    const Case cases[] = {
        {1920, 1080, -960, -540, 921600, 291600, 12},  // log2(1213200) = 20.21
        {8192, 100, -4096, -50, 16777215, 2500, 16},   // 4096^2 limited to 24 bits
        {9000, 9000, -4096, -4096, 16777215, 16777215, 17},
        {8191, 2, -4095, -1, 16769025, 1, 16},
        {2, 2, -1, -1, 1, 1, -7},
        {1, 1, 0, 0, 0, 0, -40},  // an empty radius counts as below -31
        {0, 0, 0, 0, 0, 0, -40},
        {724, 0, -362, 0, 131044, 0, 9},  // log2 = 16.9996: rounds up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        RecordingPipe pipe;
        RuntimeBuilder b;
        VelmoZelImpl engine(&pipe, nullptr, nullptr, b.WithResolution(c.width, c.height), 0, 0);
        engine.Run(b.WithResolution(c.width, c.height));
        const xo_css_m7_anr_kernel_config* anr = pipe.last().anr;
        ASSERT_NE(anr, nullptr);
        EXPECT_EQ(anr->center_x, c.center_x);
        EXPECT_EQ(anr->center_y, c.center_y);
        EXPECT_EQ(anr->center_x_sqr, c.x_sqr);
        EXPECT_EQ(anr->center_y_sqr, c.y_sqr);
        EXPECT_EQ(anr->radial_shift, c.radial_shift);
    }
}

TEST(AnrBlock, WithoutResolutionNoRecordIsPublished) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, RuntimeBuilder::Empty(), 0, 0);
    EXPECT_EQ(pipe.last().anr, nullptr);
    engine.Run(b.WithResolution(640, 480));
    // The pointer is kept because the pipe reports null after the next run, while the record
    // itself can still be read.
    const xo_css_m7_anr_kernel_config* anr = pipe.last().anr;
    ASSERT_NE(anr, nullptr);
    engine.Run(RuntimeBuilder::Empty());
    EXPECT_EQ(pipe.last().anr, nullptr);
    // The centre keeps the last frame's values.
    EXPECT_EQ(anr->center_x, -320);
}

TEST(AnrBlock, WithoutTuningEveryFieldIsItsDefault) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.WithResolution(1920, 1080), 0, 0);
    engine.Run(b.WithResolution(1920, 1080));
    const xo_css_m7_anr_kernel_config* anr = pipe.last().anr;
    ASSERT_NE(anr, nullptr);
    Zel_Defaults defaults;
    xo_css_m7_anr_kernel_config d;
    defaults.GetAnr(&d);
    // The comparison stops at reserved_458, so beta_scale and pyramid_reg get checks of their own.
    // The betas are expected as plain defaults here, without the scaling step that the tuned test
    // applies to them.
    EXPECT_EQ(std::memcmp(anr, &d, offsetof(xo_css_m7_anr_kernel_config, reserved_458)), 0);
    EXPECT_EQ(anr->beta_scale, d.beta_scale);
    EXPECT_EQ(std::memcmp(anr->pyramid_reg, d.pyramid_reg, sizeof(d.pyramid_reg)), 0);
}

TEST(AnrBeta, ScaledByBetaScaleOver64WithHalfAddedAndTruncated) {
    struct Case {
        int16_t scale, in, out;
    };
    // Each result is beta x scale / 64 + 0.5, cut toward zero. With scale -64, 100 becomes -99.5
    // and then -99, so negative results are not rounded to nearest.
    const Case cases[] = {
        {64, 7, 7},      {64, -7, -6},  // the rule, not "unchanged": -7 + 0.5 truncates to -6
        {32, 7, 4},      {32, -7, -3},     {0, 1234, 0},
        {0, -1234, 0},   {128, 32767, -2},  // 65534 keeps its low 16 bits
        {-64, 100, -99},
    };
    Zel_Defaults defaults;
    xo_css_m7_anr_kernel_config cfg{};
    zel_output out{};
    // The block works in place on cfg, which serves as both input and output of the calculation.
    VelmoZelANR anr(zel_parameters{}, RuntimeBuilder::Empty(), defaults, &cfg, &out);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " value " << c.in);
        cfg.beta_scale = c.scale;
        // The betas must be refilled for each case, since the calculation overwrites them and the
        // next case would otherwise scale an earlier result.
        for (auto& plane : cfg.transform)
            for (int16_t& beta : plane.beta) beta = c.in;
        anr.CalculateBetaCoefficient();
        for (const auto& plane : cfg.transform)
            for (int16_t beta : plane.beta) EXPECT_EQ(beta, c.out);
    }
}

TEST(AnrBlock, OnlyTheTunedWeightTableComesFromTuning) {
    using namespace velmozel::testing;
    // Sixteen different values, 100 to 115, make a shifted or reordered table entry show up.
    std::vector<double> red(16);
    for (int i = 0; i < 16; ++i) red[static_cast<size_t>(i)] = 100 + i;
    RuntimeBuilder b;
    TunedEngine t(FixtureRecord(Blocks_ANR, {FixtureParam(43, red)}), b.WithResolution(1920, 1080));
    t.engine->Run(b.WithResolution(1920, 1080));
    const xo_css_m7_anr_kernel_config* anr = t.pipe.last().anr;
    ASSERT_NE(anr, nullptr);

    Zel_Defaults defaults;
    xo_css_m7_anr_kernel_config expected;
    defaults.GetAnr(&expected);
    // Parameter 43 is the red table of plane 0. Nothing else is changed in the expected record, so
    // a value written to another compared field fails too.
    for (int i = 0; i < 16; ++i) expected.transform[0].color_reg_w_R[i] = static_cast<int16_t>(100 + i);
    EXPECT_EQ(std::memcmp(anr, &expected, offsetof(xo_css_m7_anr_kernel_config, reserved_458)), 0);
    EXPECT_EQ(std::memcmp(anr->pyramid_reg, expected.pyramid_reg, sizeof(expected.pyramid_reg)), 0);
}

TEST(AnrBlock, TunedScalarsTablesAndScaledBetas) {
    using namespace velmozel::testing;
    std::vector<double> pyramid(64);
    for (int i = 0; i < 64; ++i) pyramid[static_cast<size_t>(i)] = 3 * i + 1;
    std::vector<double> gb2(16, 9);
    // The ids used here fit 1 + 8 x plane + index for plane_param and 25 + 4 x plane + index for
    // beta: 24 is 1 + 16 + 7, and 36 is 25 + 8 + 3.
    const std::vector<velmozel::tuning::Param> params = {
        FixtureParam(0, {11}),      // tuned_0
        FixtureParam(38, {32}),     // beta_scale: one half
        FixtureParam(41, pyramid),  // pyramid_reg
        FixtureParam(1, {21}),      // plane 0, plane_param[0]
        FixtureParam(24, {222}),    // plane 2, plane_param[7]
        FixtureParam(25, {7}),      // plane 0, beta[0]
        FixtureParam(36, {101}),    // plane 2, beta[3]
        FixtureParam(53, gb2),      // plane 2, GB weights
        FixtureParam(30, {5, 6}),   // plane 1, beta[1]: two elements do not fit one field
        FixtureParam(37, {99}),     // not read
    };
    RuntimeBuilder b;
    TunedEngine t(FixtureRecord(Blocks_ANR, params), b.WithResolution(640, 480));
    t.engine->Run(b.WithResolution(640, 480));
    const xo_css_m7_anr_kernel_config* anr = t.pipe.last().anr;
    ASSERT_NE(anr, nullptr);

    Zel_Defaults defaults;
    xo_css_m7_anr_kernel_config expected;
    // Starting from the defaults covers the two parameters that have no effect: beta[1] of plane 1
    // keeps its default, which is then scaled like the others, and parameter 37 changes nothing.
    defaults.GetAnr(&expected);
    expected.tuned_0 = 11;
    expected.beta_scale = 32;
    for (int i = 0; i < 64; ++i) expected.pyramid_reg[i] = static_cast<int16_t>(3 * i + 1);
    expected.transform[0].plane_param[0] = 21;
    expected.transform[2].plane_param[7] = 222;
    expected.transform[0].beta[0] = 4;   // 7 x 0.5 + 0.5
    expected.transform[2].beta[3] = 51;  // 101 x 0.5 + 0.5
    for (int16_t& w : expected.transform[2].color_reg_w_GB) w = 9;
    // Every other beta is its default scaled by one half.
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i)
            if (!(k == 0 && i == 0) && !(k == 2 && i == 3))
                expected.transform[k].beta[i] =
                    static_cast<int16_t>(static_cast<int>(expected.transform[k].beta[i] * 0.5f + 0.5));
    EXPECT_EQ(std::memcmp(anr, &expected, offsetof(xo_css_m7_anr_kernel_config, reserved_458)), 0);
    EXPECT_EQ(anr->beta_scale, 32);
    EXPECT_EQ(std::memcmp(anr->pyramid_reg, expected.pyramid_reg, sizeof(expected.pyramid_reg)), 0);

    // The scaling starts from fresh values every frame.
    t.engine->Run(b.WithResolution(640, 480));
    // Scaling the stored 4 again would give 4 x 0.5 + 0.5 = 2.5, cut to 2, so a second 4 shows
    // that the tuned 7 was loaded again before scaling.
    EXPECT_EQ(anr->transform[0].beta[0], 4);
}

}  // namespace
