// SPDX-License-Identifier: Apache-2.0
// The gamma curve: base curve choice, tone-curve resampling, the threshold curve, brightness and contrast.

#include "kernels/yuv/gamma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/effects.h"
#include "velmozel/records.h"

namespace {

// A gamma block on its own record, configured once per call.
struct GammaRig {
    Zel_Defaults defaults;
    gamma_corr_public_config cfg{};
    VelmoZelgamma block{&cfg};
    xo_css_m7_rgbpp_kernel_config record{};  // what the output slot points at
    zel_output out{};

    GammaRig() { block.Reset(zel_parameters{}, OrlaZelRuntimeParams{}, defaults, &out, nullptr); }

    const gamma_corr_public_config& Configure(const OrlaZelRuntimeParams& rt) {
        out.rgbpp = &record;
        block.Configure(zel_parameters{}, rt, defaults, &out, nullptr);
        return cfg;
    }

    std::vector<uint16_t> DefaultLut() const {
        gamma_corr_public_config def;
        defaults.GetGamma(&def);
        return std::vector<uint16_t>(def.lut, def.lut + 256);
    }
};

std::vector<uint16_t> Lut(const gamma_corr_public_config& cfg) {
    return std::vector<uint16_t>(cfg.lut, cfg.lut + 256);
}

// A runtime frame with an optional tone curve and colour values.
struct Frame {
    std::vector<float> samples;
    tone_curves curves{};
    color_params color{};
    OrlaZelRuntimeParams rt{};

    Frame() = default;
    Frame(const Frame&) = delete;

    Frame& ToneCurve(std::vector<float> g) {
        samples = std::move(g);
        curves.gamma_lut = samples.data();
        curves.gamma_lut_size = static_cast<int32_t>(samples.size());
        rt.tone_curves = &curves;
        return *this;
    }
    Frame& BlackWhite(float threshold) {
        color.effect_threshold = threshold;
        rt.color_params = &color;
        rt.effects |= effect_black_white;
        return *this;
    }
};

std::vector<float> Ramp(int n) {
    std::vector<float> g(n);
    for (int k = 0; k < n; ++k) g[k] = static_cast<float>(k);
    return g;
}

TEST(GammaXAxis, FollowsItsThreeStepWidthsAndEndsAt8191) {
    for (int i = 0; i < 256; ++i) {
        int expected = i < 128 ? 16 * (i + 1) : i < 192 ? 2048 + 32 * (i - 127) : 4096 + 64 * (i - 191);
        if (i == 255) expected = 8191;
        EXPECT_EQ(gamma_x_axis[i], expected) << "entry " << i;
    }
}

// The worked examples: which base curve, which reshaping, and the entries they give.
struct GammaExample {
    std::string name;
    bool linear;
    std::vector<float> tone_curve;  // empty: none
    bool black_white;
    float threshold;
    int8_t brightness;
    int8_t contrast;
    std::vector<std::pair<int, uint16_t>> entries;  // index, value
};

void PrintTo(const GammaExample& ex, std::ostream* os) {
    *os << ex.name;
}

class GammaExamples : public ::testing::TestWithParam<GammaExample> {};

TEST_P(GammaExamples, GiveTheirEntries) {
    const GammaExample& ex = GetParam();
    GammaRig rig;
    Frame f;
    f.rt.linear_gamma = ex.linear ? 1 : 0;
    if (!ex.tone_curve.empty()) f.ToneCurve(ex.tone_curve);
    if (ex.black_white) f.BlackWhite(ex.threshold);
    f.rt.manual_brightness = ex.brightness;
    f.rt.manual_contrast = ex.contrast;
    const gamma_corr_public_config& cfg = rig.Configure(f.rt);
    for (const auto& e : ex.entries) EXPECT_EQ(cfg.lut[e.first], e.second) << "entry " << e.first;
    EXPECT_EQ(cfg.enable, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, GammaExamples,
    ::testing::Values(
        GammaExample{"identity", true, {}, false, 0, 0, 0, {{0, 16}, {127, 2048}, {191, 4096}, {255, 8191}}},
        // The normalisation by 8191 / 1023 lifts the curve slightly above the identity.
        GammaExample{"ramp1024",
                     false,
                     Ramp(1024),
                     false,
                     0,
                     0,
                     0,
                     {{0, 16}, {127, 2050}, {191, 4100}, {254, 8135}, {255, 8191}}},
        // Positions at or beyond the last sample take the last value.
        GammaExample{"two_samples",
                     false,
                     {0.0f, 1.0f},
                     false,
                     0,
                     0,
                     0,
                     {{0, 32}, {127, 4096}, {190, 8127}, {191, 8191}, {200, 8191}, {255, 8191}}},
        GammaExample{"one_sample", false, {0.25f}, false, 0, 0, 0, {{0, 8191}, {127, 8191}, {255, 8191}}},
        GammaExample{"identity_over_linear_tone_curve",
                     true,
                     {0.0f, 1.0f},
                     false,
                     0,
                     0,
                     0,
                     {{0, 16}, {127, 2048}, {255, 8191}}},
        // Threshold 0.5 is 4095: positions up to 4064 give 0, from 4096 on 8191.
        GammaExample{"threshold_half",
                     true,
                     {},
                     true,
                     0.5f,
                     0,
                     0,
                     {{0, 0}, {127, 0}, {190, 0}, {191, 8191}, {255, 8191}}},
        GammaExample{
            "threshold_zero", false, Ramp(1024), true, 0.0f, 0, 0, {{0, 8191}, {127, 8191}, {255, 8191}}},
        GammaExample{
            "brightness_127", true, {}, false, 0, 127, 0, {{0, 362}, {127, 4096}, {191, 5792}, {255, 8191}}},
        GammaExample{"brightness_minus_128",
                     true,
                     {},
                     false,
                     0,
                     -128,
                     0,
                     {{0, 0}, {127, 256}, {191, 1448}, {255, 8191}}},
        GammaExample{"contrast_127", true, {}, false, 0, 0, 127, {{0, 0}, {127, 724}, {255, 8191}}},
        // The controls reshape the threshold curve too: 0 and 8191 stay where they are.
        GammaExample{"threshold_then_brightness", true, {}, true, 0.5f, 127, 0, {{190, 0}, {191, 8191}}}),
    [](const ::testing::TestParamInfo<GammaExample>& info) { return info.param.name; });

TEST(Gamma, WithoutCurveSourceTheDefaultCurveIsUsedAndBlackWhiteNeedsColourValues) {
    GammaRig rig;
    Frame f;
    EXPECT_EQ(Lut(rig.Configure(f.rt)), rig.DefaultLut());

    // Zero samples fall back on the default curve.
    f.ToneCurve({});
    EXPECT_EQ(Lut(rig.Configure(f.rt)), rig.DefaultLut());

    // The black-and-white effect without its threshold leaves the curve alone.
    Frame bw;
    bw.rt.effects = effect_black_white;
    EXPECT_EQ(Lut(rig.Configure(bw.rt)), rig.DefaultLut());
    bw.rt.linear_gamma = 1;
    EXPECT_EQ(Lut(rig.Configure(bw.rt)), std::vector<uint16_t>(gamma_x_axis, gamma_x_axis + 256));
}

TEST(Gamma, EveryFrameRebuildsTheCurveAndResetRestoresTheDefault) {
    GammaRig rig;
    Frame f;
    f.BlackWhite(0.5f);
    rig.Configure(f.rt);
    Frame plain;
    EXPECT_EQ(Lut(rig.Configure(plain.rt)), rig.DefaultLut());

    rig.cfg.enable = 0;
    rig.Configure(f.rt);
    rig.block.Reset(zel_parameters{}, f.rt, rig.defaults, &rig.out, nullptr);
    EXPECT_EQ(Lut(rig.cfg), rig.DefaultLut());
    EXPECT_EQ(rig.cfg.enable, 1);
}

TEST(Gamma, WithoutRecordTheRgbRecordIsWithdrawn) {
    Zel_Defaults defaults;
    VelmoZelgamma block(nullptr);
    RuntimeBuilder b;
    xo_css_m7_rgbpp_kernel_config record{};
    zel_output out{};
    for (int pass = 0; pass < 2; ++pass) {
        out.rgbpp = &record;
        if (pass == 0) block.Reset(zel_parameters{}, b.Typical(), defaults, &out, nullptr);
        if (pass == 1) block.Configure(zel_parameters{}, b.Typical(), defaults, &out, nullptr);
        EXPECT_EQ(out.rgbpp, nullptr);
    }
    EXPECT_FALSE(block.CopyGammaConfig());
}

TEST(Gamma, HelperOperations) {
    GammaRig rig;
    gamma_corr_public_config cfg{};
    cfg.enable = 7;
    EXPECT_TRUE(rig.block.CalcStaticSCGammaParameters(rig.defaults, cfg));
    EXPECT_EQ(Lut(cfg), rig.DefaultLut());
    EXPECT_EQ(cfg.enable, 7);  // only the curve is copied

    uint16_t lut[256];
    std::memset(lut, 0xAB, sizeof(lut));
    int count = 0;
    Frame none;
    EXPECT_FALSE(rig.block.CalcDynamicGamma(none.rt, lut, count));
    EXPECT_EQ(count, 256);
    EXPECT_EQ(lut[0], 0xABAB);
    Frame ramp;
    ramp.ToneCurve(Ramp(1024));
    EXPECT_TRUE(rig.block.CalcDynamicGamma(ramp.rt, lut, count));
    EXPECT_EQ(lut[127], 2050);

    threshhold_gamma(4095, lut);
    EXPECT_EQ(lut[190], 0);
    EXPECT_EQ(lut[191], 8191);
    EXPECT_TRUE(rig.block.IsDiffGamma());
    EXPECT_TRUE(rig.block.CopyGammaConfig());
}

TEST(ComputeBrightnessContrast, KeepsTheMaximumWorksInPlaceAndMapsAllZeroToZero) {
    std::vector<uint16_t> in(gamma_x_axis, gamma_x_axis + 256);
    std::vector<uint16_t> out(256);
    compute_brightness_contrast(127, 0, in.data(), out.data(), 256);
    EXPECT_EQ(out[255], 8191);
    for (int i = 0; i < 255; ++i) EXPECT_GT(out[i], in[i]) << "entry " << i;

    std::vector<uint16_t> same = in;
    compute_brightness_contrast(127, 0, same.data(), same.data(), 256);
    EXPECT_EQ(same, out);

    // A curve whose maximum is 0 stays 0, whatever the controls.
    std::vector<uint16_t> zeros(256, 0);
    compute_brightness_contrast(-128, 127, zeros.data(), zeros.data(), 256);
    EXPECT_EQ(zeros, std::vector<uint16_t>(256, 0));

    // No entries: nothing is read or written.
    compute_brightness_contrast(50, 50, nullptr, nullptr, 0);
}

TEST(ComputeBrightnessContrast, ContrastIsAnSCurveAroundHalfTheMaximum) {
    const uint16_t in[5] = {0, 1000, 4095, 7000, 8190};
    uint16_t out[5];
    compute_brightness_contrast(0, 127, in, out, 5);
    EXPECT_EQ(out[0], 0);
    EXPECT_LT(out[1], 1000);
    EXPECT_EQ(out[2], 4095);  // h = 8190 / 2 is a fixed point
    EXPECT_GT(out[3], 7000);
    EXPECT_EQ(out[4], 8190);
}

// Tone curves the block cannot resample fall back on the default curve; every sample read lies inside the
// caller's array (each curve below lives in an array of exactly its length).
TEST(GammaBadInput, ToneCurveSizes) {
    GammaRig rig;
    {
        Frame f;
        f.ToneCurve(Ramp(8192));  // one sample per input value
        const gamma_corr_public_config& cfg = rig.Configure(f.rt);
        EXPECT_EQ(cfg.lut[0], 16);
        EXPECT_EQ(cfg.lut[254], 8128);
        EXPECT_EQ(cfg.lut[255], 8191);
    }
    for (int32_t size : {8193, 100000, -1, -8192, std::numeric_limits<int32_t>::min()}) {
        Frame f;
        f.ToneCurve(Ramp(size == 8193 ? 8193 : 16));
        f.curves.gamma_lut_size = size;
        EXPECT_EQ(Lut(rig.Configure(f.rt)), rig.DefaultLut()) << "size " << size;
    }
    {
        // A null array with a non-zero count is no curve.
        Frame f;
        f.ToneCurve(Ramp(16));
        f.curves.gamma_lut = nullptr;
        EXPECT_EQ(Lut(rig.Configure(f.rt)), rig.DefaultLut());
    }
}

// For every sample count, each entry reads the samples around its input position (x / step, with the
// remainder as the fraction), against a resampling made with integer division. The curve is a parabola, so
// that a position put into the wrong step changes the entry.
TEST(Gamma, EverySampleCountReadsTheSamplesAroundEachPosition) {
    GammaRig rig;
    std::vector<float> squares(8192);
    for (int k = 0; k < 8192; ++k) squares[k] = static_cast<float>(k) * static_cast<float>(k);
    for (uint32_t n = 2; n <= 8192; ++n) {
        Frame f;
        f.ToneCurve(std::vector<float>(squares.begin(), squares.begin() + n));
        const gamma_corr_public_config& cfg = rig.Configure(f.rt);
        const uint32_t step = 8192u / n;
        const float scale = 8191.0f / squares[n - 1];
        for (int i = 0; i < 255; ++i) {
            const uint32_t x = gamma_x_axis[i], k = x / step, r = x % step;
            float v = squares[n - 1];
            if (k < n - 1) {
                const float w = static_cast<float>(r) / static_cast<float>(step);
                v = (1.0f - w) * squares[k] + w * squares[k + 1];
            }
            const int32_t expected =
                std::min(std::max(static_cast<int32_t>(static_cast<double>(v * scale) + 0.5), 0), 8191);
            ASSERT_EQ(cfg.lut[i], expected) << n << " samples, entry " << i;
        }
    }
}

// Through the engine: a tone curve whose array is null while its count is not is no curve at all.
TEST(GammaBadInput, NullCurveWithACountIsNoCurveThroughTheEngine) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    std::vector<float> squares(16);
    for (int k = 0; k < 16; ++k) squares[k] = static_cast<float>(k * k);
    Frame f;
    f.ToneCurve(squares);
    engine.Run(f.rt);
    ASSERT_NE(pipe.last().rgbpp, nullptr);
    const std::vector<uint16_t> curved = Lut(pipe.last().rgbpp->gamma);
    const std::vector<uint16_t> none = GammaRig().DefaultLut();
    ASSERT_NE(curved, none);
    f.curves.gamma_lut = nullptr;
    engine.Run(f.rt);
    ASSERT_NE(pipe.last().rgbpp, nullptr);
    EXPECT_EQ(Lut(pipe.last().rgbpp->gamma), none);
}

TEST(GammaBadInput, NonFiniteSamplesAndThresholds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    GammaRig rig;
    {
        // A NaN sample spoils the entries that read it; they become 0.
        Frame f;
        std::vector<float> g = Ramp(1024);
        g[2] = nan;
        f.ToneCurve(g);
        const gamma_corr_public_config& cfg = rig.Configure(f.rt);
        EXPECT_EQ(cfg.lut[0], 0);  // position 16 reads sample 2
        EXPECT_EQ(cfg.lut[1], 32);
    }
    {
        // A last sample of 0, NaN or infinity makes the scale unusable: entries become 0 or 8191, never
        // anything outside the curve's range.
        for (float last : {0.0f, nan, inf}) {
            Frame f;
            f.ToneCurve({0.0f, 0.5f, last});
            const gamma_corr_public_config& cfg = rig.Configure(f.rt);
            for (int i = 0; i < 256; ++i) EXPECT_LE(cfg.lut[i], 8191);
            EXPECT_EQ(cfg.lut[255], 8191);
        }
    }
    {
        Frame f;
        f.ToneCurve({1.0f, inf});
        const gamma_corr_public_config& cfg = rig.Configure(f.rt);
        EXPECT_EQ(cfg.lut[0], 0);  // an infinite value times a zero scale is NaN
    }
    // The threshold is truncated to an integer and reduced to its low 16 bits: NaN gives 0 (all 8191),
    // infinity saturates to 0x7fffffff whose low 16 bits are 65535 (all 0), a negative threshold wraps high.
    struct ThresholdCase {
        float threshold;
        uint16_t entry0;
        uint16_t entry255;
    };
    for (const ThresholdCase& c :
         {ThresholdCase{nan, 8191, 8191}, ThresholdCase{inf, 0, 0}, ThresholdCase{-inf, 8191, 8191},
          ThresholdCase{-1.0f, 0, 0}, ThresholdCase{1.0f, 0, 8191}, ThresholdCase{10.0f, 0, 0}}) {
        Frame f;
        f.BlackWhite(c.threshold);
        const gamma_corr_public_config& cfg = rig.Configure(f.rt);
        EXPECT_EQ(cfg.lut[0], c.entry0) << "threshold " << c.threshold;
        EXPECT_EQ(cfg.lut[255], c.entry255) << "threshold " << c.threshold;
    }
}

}  // namespace
