// SPDX-License-Identifier: Apache-2.0
// Linearization: tuned curves with per-channel fall-back, saturation scaling by colour order and black level,
// and the published slot.

#include "kernels/bayer/lin.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "support/cmc_builder.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "tuning/writer.h"
#include "velmozel/records.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The four curves in record order.
const int16_t* Curve(const xo_css_m7_lin_kernel_config& r, int k) {
    const int16_t* curves[4] = {r.curve_lut_GR, r.curve_lut_R, r.curve_lut_B, r.curve_lut_GB};
    return curves[k];
}

TEST(LinUpdateTable, ScalesAddsOneHalfTruncatesAndLimits) {
    struct Case {
        int16_t entry;
        float factor;
        int16_t result;
    };
    const Case cases[] = {
        {2047, 1.0f, 2047},   {2047, 1023.0f / 4095.0f, 511},  // 511.4 + 0.5
        {2047, 0.5f, 1024},                                    // 1023.5 + 0.5
        {100, 100.0f, 2047},                                   // 10000, limited
        {-30, 100.0f, -2048},                                  // -3000, limited
        {-26, 0.1f, -2},                                       // -2.6 + 0.5 = -2.1, truncated toward zero
        {7, kNaN, 0},         {0, kInf, 0},                    // 0 x inf is NaN
        {5, kInf, 2047},      {-5, kInf, -2048},
    };
    for (const Case& c : cases) {
        int16_t curve[VelmoZelLin::kCurveSize] = {};
        curve[64] = c.entry;
        VelmoZelLin::UpdateLinTable(c.factor, curve);
        EXPECT_EQ(curve[64], c.result) << c.entry << " x " << c.factor;
        EXPECT_EQ(curve[0], 0);
    }
}

TEST(LinConvertParamPrecision, ShiftsTheUnsignedValueRightByFive) {
    uint16_t tuned[VelmoZelLin::kCurveSize] = {65535, 31, 32, 0, 32768};
    int16_t curve[VelmoZelLin::kCurveSize];
    VelmoZelLin::ConvertParamPrecision(tuned, curve);
    EXPECT_EQ(curve[0], 2047);
    EXPECT_EQ(curve[1], 0);
    EXPECT_EQ(curve[2], 1);
    EXPECT_EQ(curve[3], 0);
    EXPECT_EQ(curve[4], 1024);
}

// Saturation levels 1023, 2046, 4092 and 512 scale entry 1 of the default curves (31) by 1, 1/2, 1/4 and
// 1023/512 to 31, 16, 8 and 62, and their last entry (2047) to 2047, 1024, 512 and 2047 (limited).
TEST(LinSaturation, ColourOrderPicksTheLevelOfEachCurve) {
    const int16_t entry1[4] = {31, 16, 8, 62};
    const int16_t entry64[4] = {2047, 1024, 512, 2047};
    struct Case {
        uint16_t color_order;
        int level[4];  // level used by GR, R, B, GB
    };
    const Case cases[] = {
        {0, {0, 1, 2, 3}}, {1, {1, 0, 3, 2}}, {2, {2, 3, 0, 1}},
        {3, {3, 2, 1, 0}}, {7, {0, 1, 2, 3}},  // unknown orders read as 0
    };
    for (const Case& c : cases) {
        RecordingPipe pipe;
        RuntimeBuilder b;
        CmcBuilder cmc;
        VelmoZelImpl engine(&pipe, cmc.WithSaturation(c.color_order, 1023, 2046, 4092, 512), nullptr,
                            b.Typical(), 0, 0);
        // Reset scales with a zero black level, Run with the frame's (zero here).
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) engine.Run(b.Typical());
            const xo_css_m7_lin_kernel_config* r = pipe.last().lin;
            ASSERT_NE(r, nullptr);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(Curve(*r, k)[0], 0);
                EXPECT_EQ(Curve(*r, k)[1], entry1[c.level[k]]) << "order " << c.color_order << " curve " << k;
                EXPECT_EQ(Curve(*r, k)[64], entry64[c.level[k]])
                    << "order " << c.color_order << " curve " << k;
            }
        }
    }
}

TEST(LinSaturation, BlackLevelIsSubtractedPerCurve) {
    struct Case {
        const char* name;
        float black_level[4];
        int16_t entry1[4];  // default entry 31 after scaling
    };
    const Case cases[] = {
        // d = 1023 gives factor 1; d = 1087 gives 0.941 (29.2 + 0.5); d <= 0 gives factor 100 (3100,
        // limited).
        {"regular", {64.0f, 0.0f, 1087.0f, 2000.0f}, {31, 29, 2047, 2047}},
        // NaN leaves d unordered: the fall-back factor 100. -inf makes d infinite: factor 0.
        {"outside input", {kNaN, -kInf, kInf, -64.0f}, {2047, 0, 2047, 28}},
    };
    for (const Case& c : cases) {
        RecordingPipe pipe;
        RuntimeBuilder b;
        CmcBuilder cmc;
        VelmoZelImpl engine(&pipe, cmc.WithSaturation(0, 1087, 1087, 1087, 1087), nullptr, b.Typical(), 0, 0);
        for (int k = 0; k < 4; ++k) b.color.black_level.channel[k] = c.black_level[k];
        engine.Run(b.Typical());
        const xo_css_m7_lin_kernel_config& r = *pipe.last().lin;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(Curve(r, k)[1], c.entry1[k]) << c.name << " curve " << k;
    }
}

TEST(LinSaturation, WithoutColourValuesNothingIsSubtracted) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    CmcBuilder cmc;
    VelmoZelImpl engine(&pipe, cmc.WithSaturation(0, 1023, 1023, 1023, 1023), nullptr, b.Typical(), 0, 0);
    OrlaZelRuntimeParams rt = b.Typical();
    rt.color_params = nullptr;
    engine.Run(rt);
    Zel_Defaults defaults;
    xo_css_m7_lin_kernel_config expected{};
    defaults.GetLin(&expected);
    const xo_css_m7_lin_kernel_config& r = *pipe.last().lin;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < VelmoZelLin::kCurveSize; ++i) ASSERT_EQ(Curve(r, k)[i], Curve(expected, k)[i]);
}

TEST(LinSaturation, MissingGeneralModuleDataReadsAsColourOrderZero) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    CmcBuilder cmc;
    cmc.WithSaturation(3, 1023, 2046, 4092, 512);
    cmc.cmc.cmc_general = nullptr;
    VelmoZelImpl engine(&pipe, &cmc.cmc, nullptr, b.Typical(), 0, 0);
    engine.Run(b.Typical());
    const xo_css_m7_lin_kernel_config& r = *pipe.last().lin;
    EXPECT_EQ(r.curve_lut_GR[1], 31);
    EXPECT_EQ(r.curve_lut_GB[1], 62);
}

TEST(Lin, ResetWithoutSaturationLevelsPublishesNothingUntilTheNextFrame) {
    struct Case {
        const char* name;
        bool with_cmc;
    };
    for (const Case& c : {Case{"no module data", false}, Case{"no saturation levels", true}}) {
        RecordingPipe pipe;
        RuntimeBuilder b;
        CmcBuilder cmc;
        VelmoZelImpl engine(&pipe, c.with_cmc ? cmc.General() : nullptr, nullptr, b.Typical(), 0, 0);
        EXPECT_EQ(pipe.last().lin, nullptr) << c.name;
        engine.Run(b.Typical());
        ASSERT_NE(pipe.last().lin, nullptr) << c.name;
        EXPECT_EQ(pipe.last().lin->curve_lut_R[64], 2047) << c.name;  // default curve, unscaled
        engine.Reset(b.Typical());
        EXPECT_EQ(pipe.last().lin, nullptr) << c.name;
    }
}

// Tuning block 10 over analog gain (nodes 1 and 4): GR (parameter 0) and R (parameter 1) are tuned, GB
// (parameter 3) has one value too many for a curve and counts as missing, B (parameter 2) is absent. The
// second section, for frame use 1, tunes only GR.
std::vector<char> LinTuning() {
    using namespace velmozel::tuning;
    std::vector<double> gr, r, gb(2 * 66, 640.0);
    for (int node = 0; node < 2; ++node) {
        for (int i = 0; i < 65; ++i) {
            gr.push_back(node == 0 ? (i < 64 ? i * 1000.0 : 65535.0) : 0.0);
            r.push_back(node == 0 ? 0.0 : 64000.0);
        }
    }
    Section s0;
    s0.gages = {{1, 0, NodeType_f32, {1.0, 4.0}}};
    s0.domains = {{7, {1}}};
    s0.records = {
        {Blocks_LIN,
         {{0, Type_u16, 0, 7, {65}, gr}, {1, Type_u16, 0, 7, {65}, r}, {3, Type_u16, 0, 7, {66}, gb}}}};
    Section s1 = s0;
    s1.records = {{Blocks_LIN, {{0, Type_u16, 0, 7, {65}, std::vector<double>(2 * 65, 160.0)}}}};
    CpfRecord cpf;
    cpf.sections = {s0, s1};
    return BuildContainer(cpf);
}

TEST(LinTuning, TunedCurvesAreShiftedByFiveAndMissingOnesFallBackPerChannel) {
    const std::vector<char> blob = LinTuning();
    const xo_binary_data tuning{blob.data(), static_cast<uint32_t>(blob.size())};
    Zel_Defaults defaults;
    xo_css_m7_lin_kernel_config def{};
    defaults.GetLin(&def);

    struct Case {
        const char* name;
        float analog_gain;
        xo_ume_frame_use use;
        int16_t gr[3];  // entries 1, 32 and 64 of GR
        int16_t r[3];
    };
    const Case cases[] = {
        // Node 0: GR entry i is 1000 i >> 5, the last 65535 >> 5; R is 0.
        {"gain 1", 1.0f, xo_ume_frame_use_preview, {31, 1000, 2047}, {0, 0, 0}},
        // Half way: GR is 500 i >> 5 (the last 32767.5, stored as 32768), R is 32000 >> 5.
        {"gain 2.5", 2.5f, xo_ume_frame_use_video, {15, 500, 1024}, {1000, 1000, 1000}},
        // The second section: GR is 160 >> 5 everywhere, R is not tuned there.
        {"frame use 1",
         1.0f,
         xo_ume_frame_use_still,
         {5, 5, 5},
         {def.curve_lut_R[1], def.curve_lut_R[32], def.curve_lut_R[64]}},
    };
    for (const Case& c : cases) {
        RecordingPipe pipe;
        RuntimeBuilder b;
        VelmoZelImpl engine(&pipe, nullptr, &tuning, b.Typical(), 0, 0);
        ASSERT_EQ(engine.Params().cpffs.size(), 1u);
        b.exposure.analog_gain = c.analog_gain;
        OrlaZelRuntimeParams rt = b.Typical();
        rt.frame_use = c.use;
        engine.Run(rt);
        const xo_css_m7_lin_kernel_config& r = *pipe.last().lin;
        const int at[3] = {1, 32, 64};
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(r.curve_lut_GR[at[j]], c.gr[j]) << c.name << " GR " << at[j];
            EXPECT_EQ(r.curve_lut_R[at[j]], c.r[j]) << c.name << " R " << at[j];
        }
        for (int i = 0; i < VelmoZelLin::kCurveSize; ++i) {
            ASSERT_EQ(r.curve_lut_B[i], def.curve_lut_B[i]) << c.name;
            ASSERT_EQ(r.curve_lut_GB[i], def.curve_lut_GB[i]) << c.name;
        }
    }
}

TEST(LinTuning, TunedCurvesAreScaledToTheSaturationLevel) {
    const std::vector<char> blob = LinTuning();
    const xo_binary_data tuning{blob.data(), static_cast<uint32_t>(blob.size())};
    RecordingPipe pipe;
    RuntimeBuilder b;
    CmcBuilder cmc;
    VelmoZelImpl engine(&pipe, cmc.WithSaturation(0, 4095, 1023, 1023, 1023), &tuning, b.Typical(), 0, 0);
    engine.Run(b.Typical());
    const xo_css_m7_lin_kernel_config& r = *pipe.last().lin;
    EXPECT_EQ(r.curve_lut_GR[32], 250);  // 1000 x 1023 / 4095 = 249.8, + 0.5
    EXPECT_EQ(r.curve_lut_GR[64], 511);

    // A level no higher than the black level has no headroom to scale to: the factor is 100, which the
    // still section's small entries (5) show unlimited.
    RecordingPipe still_pipe;
    VelmoZelImpl still(&still_pipe, cmc.WithSaturation(0, 0, 0, 0, 0), &tuning, b.Typical(), 0, 0);
    OrlaZelRuntimeParams rt = b.Typical();
    rt.frame_use = xo_ume_frame_use_still;
    still.Run(rt);
    const xo_css_m7_lin_kernel_config& s = *still_pipe.last().lin;
    EXPECT_EQ(s.curve_lut_GR[1], 500);
    EXPECT_EQ(s.curve_lut_GR[64], 500);
}

}  // namespace
