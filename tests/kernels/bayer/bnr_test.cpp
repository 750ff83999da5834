// SPDX-License-Identifier: Apache-2.0
// Bayer noise reduction through the engine: white-balance gains, gain-scaled channel values, optical centre,
// tuned fields with defaults, publication rules and the low-light blend-weight adjustment.

#include "kernels/bayer/bnr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "support/kernel_tuning.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/records.h"

namespace {

using velmozel::testing::Constant;
using velmozel::testing::KernelTuning;
using velmozel::testing::OverGain;
using velmozel::testing::TuningBlob;
using velmozel::tuning::Block;
using velmozel::tuning::Container;
using velmozel::tuning::Ull2Entry;
using velmozel::tuning::Ull2Record;

constexpr uint8_t kLut[32] = {17, 23, 28, 32, 36, 39, 42, 45, 48, 51, 53, 55, 58, 60, 62, 64,
                              66, 68, 70, 72, 73, 75, 77, 78, 80, 82, 83, 85, 86, 88, 89, 90};

struct BnrEngine {
    RecordingPipe pipe;
    xo_cmc_t cmc{};
    RuntimeBuilder b;
    VelmoZelImpl engine;

    explicit BnrEngine(const xo_binary_data* tuning = nullptr)
        : engine(&pipe, &cmc, tuning, b.Typical(), 0, 0) {}

    // The record handed over by the last Run, or null.
    const xo_css_m7_bnr_kernel_config* Run(const OrlaZelRuntimeParams& rt) {
        engine.Run(rt);
        return pipe.last().bnr;
    }
};

TEST(BNR, TypicalFrameWithoutTuning) {
    BnrEngine e;
    const xo_css_m7_bnr_kernel_config* c = e.Run(e.b.Typical());
    ASSERT_NE(c, nullptr);

    Zel_Defaults defaults;
    xo_css_m7_bnr_kernel_config d;
    defaults.GetBnr(&d);

    // Neutral white balance and unit analog gain.
    EXPECT_EQ(c->wb_gains.gr, 0);
    EXPECT_EQ(c->wb_gains.r, 0);
    EXPECT_EQ(c->wb_gains.b, 0);
    EXPECT_EQ(c->wb_gains.gb, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c->wb_total_gain[i], 16);

    // 1920 x 1080: half sizes 960 and 540, log2(921600 + 291600) = 20.2 -> 20.
    EXPECT_EQ(c->center_x, -960);
    EXPECT_EQ(c->center_y, -540);
    EXPECT_EQ(c->center_x_sqr, 921600u);
    EXPECT_EQ(c->center_y_sqr, 291600u);
    EXPECT_EQ(c->radial_shift, 16);

    // Tuned fields on their defaults.
    EXPECT_EQ(c->tuned_0, d.tuned_0);
    EXPECT_EQ(c->tuned_1, d.tuned_1);
    EXPECT_EQ(c->tuned_6, d.tuned_6);
    EXPECT_EQ(c->tuned_12, d.tuned_12);
    EXPECT_EQ(c->tuned_15, d.tuned_15);
    EXPECT_EQ(c->tuned_19, 50u);
    EXPECT_EQ(c->tuned_27, d.tuned_27);
    EXPECT_EQ(c->blend_w0, 12);
    EXPECT_EQ(c->blend_w1, 2);
    EXPECT_EQ(c->blend_w2, 2);
    EXPECT_EQ(std::memcmp(c->lut, kLut, sizeof kLut), 0);
}

TEST(BNR, TunedFieldsOfBlock17) {
    std::vector<velmozel::tuning::Param> params = {
        Constant(0, Type_u16, {1000}), Constant(1, Type_s16, {101}),  Constant(2, Type_s16, {102}),
        Constant(3, Type_s16, {7}),    Constant(4, Type_s16, {104}),  Constant(5, Type_s16, {105}),
        Constant(9, Type_s16, {12}),   Constant(10, Type_s16, {6}),   Constant(11, Type_s16, {7}),
        Constant(12, Type_s16, {300}), Constant(13, Type_s16, {113}), Constant(14, Type_s16, {114}),
        Constant(15, Type_s16, {115}), Constant(24, Type_s16, {124}), Constant(25, Type_s16, {125}),
        Constant(26, Type_s16, {126}), Constant(27, Type_s16, {127}),
    };
    for (int id : {6, 7, 8, 16, 17, 18, 19, 20, 21, 22, 23})
        params.push_back(Constant(id, Type_u32_0, {70000.0 + id}));
    TuningBlob tuning(KernelTuning({Block{Blocks_BNR, params}}));
    BnrEngine e(tuning.get());
    const xo_css_m7_bnr_kernel_config* c = e.Run(e.b.Typical());
    ASSERT_NE(c, nullptr);

    EXPECT_EQ(c->tuned_0, 1000);
    EXPECT_EQ(c->tuned_1, 101);
    EXPECT_EQ(c->tuned_2, 102);
    EXPECT_EQ(c->tuned_4, 104);
    EXPECT_EQ(c->tuned_5, 105);
    EXPECT_EQ(c->tuned_6, 70006u);
    EXPECT_EQ(c->tuned_7, 70007u);
    EXPECT_EQ(c->tuned_8, 70008u);
    EXPECT_EQ(c->tuned_12, 300);
    EXPECT_EQ(c->tuned_13, 113);
    EXPECT_EQ(c->tuned_14, 114);
    EXPECT_EQ(c->tuned_15, 115);
    const uint32_t wide[8] = {c->tuned_16, c->tuned_17, c->tuned_18, c->tuned_19,
                              c->tuned_20, c->tuned_21, c->tuned_22, c->tuned_23};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(wide[i], 70016u + i) << "parameter " << 16 + i;
    EXPECT_EQ(c->tuned_24, 124);
    EXPECT_EQ(c->tuned_25, 125);
    EXPECT_EQ(c->tuned_26, 126);
    EXPECT_EQ(c->tuned_27, 127);
    // 12 + 6 exceeds 16: the derived weight wraps in 8 bits.
    EXPECT_EQ(c->blend_w0, 12);
    EXPECT_EQ(c->blend_w1, 6);
    EXPECT_EQ(c->blend_w2, 254);
    // The fixed curve is never tuned.
    EXPECT_EQ(std::memcmp(c->lut, kLut, sizeof kLut), 0);

    // Reset returns every tuned field to its default.
    e.engine.Reset(e.b.Typical());
    EXPECT_EQ(c->tuned_0, 0);
    EXPECT_EQ(c->tuned_6, 4u);
    EXPECT_EQ(c->blend_w2, 2);
}

TEST(BNR, EachTunedFieldFallsBackOnItsOwnDefault) {
    // Parameter 7 varies with the analog gain; parameter 1 has two elements for a one-byte field, so it
    // counts as missing; parameter 13 has no data, so its grid is invalid.
    velmozel::tuning::Param no_data = Constant(13, Type_s16, {99});
    no_data.data.clear();
    TuningBlob tuning(KernelTuning({Block{Blocks_BNR,
                                          {OverGain(7, Type_u32_0, 10, 40), Constant(1, Type_s16, {50, 60}),
                                           Constant(10, Type_s16, {3}), no_data}}}));
    BnrEngine e(tuning.get());
    Zel_Defaults defaults;
    xo_css_m7_bnr_kernel_config d;
    defaults.GetBnr(&d);

    OrlaZelRuntimeParams rt = e.b.Typical();
    e.b.exposure.analog_gain = 2.5f;
    const xo_css_m7_bnr_kernel_config* c = e.Run(rt);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->tuned_7, 25u);
    EXPECT_EQ(c->tuned_1, d.tuned_1);
    EXPECT_EQ(c->tuned_13, d.tuned_13);
    EXPECT_EQ(c->tuned_8, d.tuned_8);
    EXPECT_EQ(c->blend_w0, 12);
    EXPECT_EQ(c->blend_w1, 3);
    EXPECT_EQ(c->blend_w2, 1);
}

TEST(BNR, LowLightFactorFromTheUll2TuningThroughTheEngine) {
    // Tuned weights 4 and 6; the ULL2 table gives tuning[5] = 192, a factor of 1.5.
    Ull2Record ull2;
    ull2.entries = {Ull2Entry{0.0f, {{0, 0, 0, 0, 128, 192}}}, Ull2Entry{100.0f, {{0, 0, 0, 0, 128, 192}}}};
    Container container;
    container.records = {
        ull2, KernelTuning({Block{Blocks_BNR, {Constant(9, Type_s16, {4}), Constant(10, Type_s16, {6})}}})};
    TuningBlob tuning(container);
    BnrEngine e(tuning.get());
    OrlaZelRuntimeParams rt = e.b.Typical();
    rt.ull2_enable = 1;
    const xo_css_m7_bnr_kernel_config* c = e.Run(rt);
    ASSERT_NE(c, nullptr);
#if VELMOZEL_VEK
    // c = R(-12 x 1.5) + 16 = -2 is limited to 0 rather than wrapping to 254.
    EXPECT_EQ(c->blend_w0, 0);
    EXPECT_EQ(c->blend_w1, 6);
    EXPECT_EQ(c->blend_w2, 7);
#else
    EXPECT_EQ(c->blend_w0, 4);
    EXPECT_EQ(c->blend_w1, 6);
    EXPECT_EQ(c->blend_w2, 6);
#endif

    // Without the flag the weights stay as tuned.
    rt.ull2_enable = 0;
    c = e.Run(rt);
    EXPECT_EQ(c->blend_w0, 4);
    EXPECT_EQ(c->blend_w2, 6);
}

TEST(BNR, WhiteBalanceGainsAndTotalGains) {
    struct Case {
        float r_per_g, b_per_g, analog_gain;
        uint16_t gr, r, b, gb;
        uint8_t total[4];
    };
    const Case cases[] = {
        // M = 2: green 2.0, red 2 / 0.5 = 4.0, blue 1.0.
        {0.5f, 2.0f, 1.0f, 8192, 24576, 0, 8192, {32, 64, 16, 32}},
        // Analog gain 8 with white-balance gain 2.0 gives 256, limited to 255.
        {2.0f, 1.0f, 8.0f, 8192, 0, 8192, 8192, {255, 128, 255, 255}},
        // A gain of 9 or more is stored as 65535.
        {0.1f, 1.0f, 1.0f, 0, 65535, 0, 0, {16, 144, 16, 16}},
        // A zero ratio gives an infinite gain; a NaN ratio propagates to every gain, which is stored as 0.
        {0.0f, 1.0f, 1.0f, 0, 65535, 0, 0, {16, 144, 16, 16}},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, 0, 0, 0, 0, {16, 16, 16, 16}},
        // A negative analog gain gives 0.
        {1.0f, 1.0f, -2.0f, 0, 0, 0, 0, {0, 0, 0, 0}},
    };
    BnrEngine e;
    for (const Case& k : cases) {
        OrlaZelRuntimeParams rt = e.b.Typical();
        e.b.awb.r_per_g = k.r_per_g;
        e.b.awb.b_per_g = k.b_per_g;
        e.b.exposure.analog_gain = k.analog_gain;
        const xo_css_m7_bnr_kernel_config* c = e.Run(rt);
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(testing::Message()
                     << "r/g " << k.r_per_g << " b/g " << k.b_per_g << " gain " << k.analog_gain);
        EXPECT_EQ(c->wb_gains.gr, k.gr);
        EXPECT_EQ(c->wb_gains.r, k.r);
        EXPECT_EQ(c->wb_gains.b, k.b);
        EXPECT_EQ(c->wb_gains.gb, k.gb);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c->wb_total_gain[i], k.total[i]) << "channel " << i;
    }
}

TEST(BNR, OpticalCentreFromTheOutputResolution) {
    struct Case {
        uint16_t w, h;
        int16_t cx, cy;
        uint32_t cx2, cy2;
        int8_t shift;
    };
    const Case cases[] = {
        {640, 480, -320, -240, 102400, 57600, 13},
        {641, 480, -320, -240, 102400, 57600, 13},  // halved by a shift
        {1, 1, 0, 0, 0, 0, -36},                    // a zero radius counts as below -31
        {0, 0, 0, 0, 0, 0, -36},
        // 32767^2 exceeds 24 bits: both squares are limited, log2(2 x 16777215) -> 25.
        {65535, 65535, -32767, -32767, 16777215, 16777215, 21},
    };
    BnrEngine e;
    for (const Case& k : cases) {
        e.b.resolution = stream_resolution{0, 0, k.w, k.h, k.w, k.h, 0};
        const xo_css_m7_bnr_kernel_config* c = e.Run(e.b.Typical());
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(testing::Message() << k.w << " x " << k.h);
        EXPECT_EQ(c->center_x, k.cx);
        EXPECT_EQ(c->center_y, k.cy);
        EXPECT_EQ(c->center_x_sqr, k.cx2);
        EXPECT_EQ(c->center_y_sqr, k.cy2);
        EXPECT_EQ(c->radial_shift, k.shift);
    }

    // Without a resolution Configure still hands over, with a zero centre.
    OrlaZelRuntimeParams rt = e.b.Typical();
    rt.resolution = nullptr;
    const xo_css_m7_bnr_kernel_config* c = e.Run(rt);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->center_x, 0);
    EXPECT_EQ(c->center_x_sqr, 0u);
    EXPECT_EQ(static_cast<uint8_t>(c->radial_shift), 0xDC);
}

TEST(BNR, HandedOverOnlyWithSensorScalingAndCharacterisation) {
    BnrEngine e;
    EXPECT_NE(e.Run(e.b.Typical()), nullptr);

    OrlaZelRuntimeParams rt = e.b.Typical();
    rt.frame_params = nullptr;
    EXPECT_EQ(e.Run(rt), nullptr);

    rt = e.b.Typical();
    e.b.frame_params.h_scaling_den = 0;
    EXPECT_EQ(e.Run(rt), nullptr);
    e.b.frame_params.h_scaling_den = 1;
    e.b.frame_params.v_scaling_den = 0;
    EXPECT_EQ(e.Run(rt), nullptr);
    e.b.frame_params.v_scaling_den = 1;

    // Without a characterisation record nothing is handed over from Configure.
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl no_cmc(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    EXPECT_NE(pipe.last().bnr, nullptr);  // Reset does not need it
    no_cmc.Run(b.Typical());
    EXPECT_EQ(pipe.last().bnr, nullptr);
}

TEST(BNR, ResetNeedsAResolutionAndRestoresDefaults) {
    BnrEngine e;
    e.b.awb.r_per_g = 0.5f;
    e.Run(e.b.Typical());

    e.engine.Reset(e.b.Typical());
    const xo_css_m7_bnr_kernel_config* c = e.pipe.last().bnr;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->wb_gains.gr, 0);
    EXPECT_EQ(c->wb_gains.r, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c->wb_total_gain[i], 0);
    EXPECT_EQ(c->center_x, -960);

    // Without a resolution the record is not handed over and keeps its centre.
    OrlaZelRuntimeParams rt = e.b.Typical();
    rt.resolution = nullptr;
    e.engine.Reset(rt);
    EXPECT_EQ(e.pipe.last().bnr, nullptr);
    e.engine.Reset(RuntimeBuilder::Empty());
    EXPECT_EQ(e.pipe.last().bnr, nullptr);
}

// Blend weights before and after the adjustment by a low-light factor.
struct BlendCase {
    uint8_t w0, w1;
    float factor;
    uint8_t r0, r1, r2;
};

const BlendCase kBlendCases[] = {
    {12, 2, 1.0f, 12, 2, 2},  // unchanged
    {12, 2, 0.0f, 16, 0, 0},
    {12, 2, 0.5f, 14, 1, 1},
    {12, 2, 2.0f, 8, 4, 4},
    // c = -2 would wrap; it is limited to 0 first.
    {4, 6, 1.5f, 0, 6, 7},
    // Weights above 16 in total: e takes what c leaves.
    {10, 8, 1.0f, 10, 6, 0},
    // Strength far beyond any real factor, negative and NaN: still inside 0..16.
    {12, 2, 1e30f, 0, 6, 0},
    {12, 2, -3.0f, 16, 0, 0},
    {12, 2, std::numeric_limits<float>::quiet_NaN(), 16, 0, 0},
};

TEST(BNR, AdjustDenoiseKeepsEveryWeightInRange) {
    Zel_Defaults defaults;
    RuntimeBuilder b;
    zel_output out{};
    xo_css_m7_bnr_kernel_config record{};
    VelmoZelBNR bnr(zel_parameters{}, b.Typical(), defaults, &record, &out);
    for (const BlendCase& k : kBlendCases) {
        record.blend_w0 = k.w0;
        record.blend_w1 = k.w1;
        bnr.AdjustDenoise(k.factor);
        SCOPED_TRACE(testing::Message() << int(k.w0) << ", " << int(k.w1) << " x " << k.factor);
        EXPECT_EQ(record.blend_w0, k.r0);
        EXPECT_EQ(record.blend_w1, k.r1);
        EXPECT_EQ(record.blend_w2, k.r2);
    }
}

TEST(BNR, LowLightFactorScalesTheBlendWeightsOnlyInTheVekLibrary) {
    Zel_Defaults defaults;
    RuntimeBuilder b;
    xo_cmc_t cmc{};
    zel_output out{};
    xo_css_m7_bnr_kernel_config record{};
    zel_parameters params;
    params.cmc = &cmc;
    VelmoZelBNR bnr(params, b.Typical(), defaults, &record, &out);

    params.ull2_valid = true;
    params.ull2_denoise_a = 0.5f;
    bnr.Configure(params, b.Typical(), defaults, &out, nullptr);
    ASSERT_EQ(out.bnr, &record);
#if VELMOZEL_VEK
    EXPECT_EQ(record.blend_w0, 14);
    EXPECT_EQ(record.blend_w1, 1);
    EXPECT_EQ(record.blend_w2, 1);
#else
    EXPECT_EQ(record.blend_w0, 12);
    EXPECT_EQ(record.blend_w1, 2);
    EXPECT_EQ(record.blend_w2, 2);
#endif

    // The factor is ignored while it is not valid.
    params.ull2_valid = false;
    bnr.Configure(params, b.Typical(), defaults, &out, nullptr);
    EXPECT_EQ(record.blend_w0, 12);
    EXPECT_EQ(record.blend_w2, 2);
}

TEST(BNR, BadRuntimeRecords) {
    BnrEngine e;
    // Every pointer null: neutral values, not handed over (no sensor frame).
    EXPECT_EQ(e.Run(RuntimeBuilder::Empty()), nullptr);
    e.engine.Reset(RuntimeBuilder::Empty());
    EXPECT_EQ(e.pipe.last().bnr, nullptr);
    // Infinite and NaN white balance and gains stay inside the record's ranges.
    OrlaZelRuntimeParams rt = e.b.Typical();
    e.b.awb.r_per_g = std::numeric_limits<float>::infinity();
    e.b.awb.b_per_g = -1.0f;
    e.b.exposure.analog_gain = std::numeric_limits<float>::infinity();
    const xo_css_m7_bnr_kernel_config* c = e.Run(rt);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->wb_gains.gr, 65535);
    EXPECT_EQ(c->wb_total_gain[0], 255);
}

}  // namespace
