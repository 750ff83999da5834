// SPDX-License-Identifier: Apache-2.0
// Chroma noise reduction: defaults, the 5-tap filter normalisation and the denoise rescaling.

#include "kernels/yuv/chnr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "defaults/zel_defaults.h"
#include "support/gain_tuning.h"
#include "support/loaded_tuning.h"
#include "support/runtime_builder.h"

namespace {

using velmozel::testing::GainParam;
using velmozel::testing::GainTunedEngine;
using velmozel::testing::GainTuning;
using velmozel::testing::LoadedTuning;

struct Taps {
    int centre, tap1, tap2;
};

yuvp1_chnr_public_config WithTaps(Taps t) {
    yuvp1_chnr_public_config c{};
    c.fir_centre = static_cast<uint8_t>(t.centre);
    c.fir_tap1 = static_cast<uint8_t>(t.tap1);
    c.fir_tap2 = static_cast<uint8_t>(t.tap2);
    return c;
}

void ExpectTaps(const yuvp1_chnr_public_config& c, Taps t) {
    EXPECT_EQ(c.fir_centre, t.centre);
    EXPECT_EQ(c.fir_tap1, t.tap1);
    EXPECT_EQ(c.fir_tap2, t.tap2);
}

TEST(ChromaNR, ResetAndUntunedConfigureGiveTheDefault) {
    Zel_Defaults defaults;
    yuvp1_chnr_public_config cfg;
    std::memset(&cfg, 0xAB, sizeof cfg);
    VelmoZelChromaNR block(&cfg);
    zel_output out{};
    block.Reset(zel_parameters{}, RuntimeBuilder::Empty(), defaults, &out, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(cfg.tuned_0, 0);
        EXPECT_EQ(cfg.tuned_1, 0);
        for (uint8_t v : {cfg.tuned_2, cfg.tuned_3, cfg.tuned_4, cfg.tuned_5, cfg.tuned_6, cfg.tuned_7})
            EXPECT_EQ(v, 255);
        ExpectTaps(cfg, {32, 0, 0});
        EXPECT_EQ(cfg.tuned_10, 0);
        block.Configure(zel_parameters{}, RuntimeBuilder::Empty(), defaults, &out, nullptr);
    }
    zel_output untouched{};
    EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0) << "the sub-block never publishes";
}

TEST(ChromaNR, FilterNormalisationExamples) {
    struct Case {
        Taps in, out;
    };
    const Case cases[] = {
        {{20, 5, 9}, {20, 5, 1}},   // s = 30: the second side taps take the rest
        {{21, 5, 0}, {22, 5, 0}},   // s = 31: the odd unit goes to the centre
        {{32, 0, 3}, {32, 0, 0}},   // s = 32 with a stale second tap: it gives its excess back
        {{24, 6, 0}, {22, 5, 0}},   // s = 36: k = 3, centre 21, one pair off tap1, shortfall to the centre
        {{40, 0, 0}, {32, 0, 0}},   // centre alone above 32: reduced, then topped up
        {{100, 0, 0}, {32, 0, 0}},  // k above the centre: the centre stops at 0 instead of wrapping
        {{0, 255, 0}, {0, 16, 0}},  // all weight in the side taps
        {{255, 255, 255}, {0, 0, 16}},  // centre and tap1 used up, the rest off the (stale) second tap
    };
    for (const Case& c : cases) {
        yuvp1_chnr_public_config cfg = WithTaps(c.in);
        VelmoZelChromaNR::CheckFilterValidity(&cfg);
        SCOPED_TRACE(testing::Message() << "in " << c.in.centre << "," << c.in.tap1 << "," << c.in.tap2);
        ExpectTaps(cfg, c.out);
    }
}

// Every tuned centre and first side tap, whatever the second side tap holds from an earlier frame, ends as a
// symmetric filter of five taps summing to 32.
TEST(ChromaNR, EveryInputEndsWithTapsSummingTo32) {
    int failures = 0;
    for (int stale : {0, 1, 7, 16, 32, 255})
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                yuvp1_chnr_public_config cfg = WithTaps({a, b, stale});
                VelmoZelChromaNR::CheckFilterValidity(&cfg);
                const int sum = cfg.fir_centre + 2 * cfg.fir_tap1 + 2 * cfg.fir_tap2;
                if (sum != 32 || cfg.fir_centre > 32 || cfg.fir_tap1 > 16 || cfg.fir_tap2 > 16) {
                    if (++failures < 10)
                        ADD_FAILURE() << a << "," << b << "," << stale << " -> " << int(cfg.fir_centre) << ","
                                      << int(cfg.fir_tap1) << "," << int(cfg.fir_tap2);
                }
            }
    EXPECT_EQ(failures, 0);
}

TEST(ChromaNR, AdjustDenoise) {
    struct Case {
        float factor;
        Taps in, out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.5f, {16, 8, 0}, {24, 4, 0}},  // already sums to 32
        {2.0f, {20, 4, 0}, {8, 8, 4}},   // centre 8, tap1 8, tap2 takes the rest
        {2.0f, {10, 4, 0}, {8, 8, 4}},   // centre -12 limited to 8
        {1.0f, {20, 5, 1}, {20, 5, 1}},  // identity
        {0.0f, {8, 8, 4}, {32, 0, 0}},   // no denoise at all
        {nan, {8, 8, 4}, {32, 0, 0}},    // NaN converts to 0
        {inf, {20, 4, 0}, {8, 8, 4}},    // saturated: centre 8, tap1 at its limit
        {-inf, {20, 4, 0}, {32, 0, 0}},  // centre far above 32, tap1 the low byte of the saturated value
    };
    for (const Case& c : cases) {
        yuvp1_chnr_public_config cfg = WithTaps(c.in);
        VelmoZelChromaNR block(&cfg);
        block.AdjustDenoise(c.factor);
        SCOPED_TRACE(testing::Message()
                     << "factor " << c.factor << " on " << c.in.centre << "," << c.in.tap1);
        ExpectTaps(cfg, c.out);
    }
}

TEST(ChromaNR, CopyWithoutRecordFails) {
    VelmoZelChromaNR block(nullptr);
    EXPECT_FALSE(block.CopyCNRConfig());
    EXPECT_TRUE(block.IsDiffCNR());
}

// Every parameter of block 27, evaluated at gain 2 (halfway between the nodes), on the chroma part of both
// YUV-P1 groups.
TEST(ChromaNR, TunedThroughTheEngine) {
    const auto cpf = GainTuning(
        Blocks_CHNR,
        {GainParam(0, Type_u16_7, 100, 300), GainParam(1, Type_u16_7, 7, 7), GainParam(2, Type_u8, 10, 30),
         GainParam(3, Type_u8, 20, 40), GainParam(4, Type_u8, 1, 3), GainParam(5, Type_u8, 0, 0),
         GainParam(6, Type_u8, 100, 100), GainParam(7, Type_u8, 200, 250), GainParam(8, Type_u8, 20, 20),
         GainParam(9, Type_u8, 5, 5), GainParam(10, Type_u16_7, 1000, 3000)});
    RuntimeBuilder rb;
    rb.exposure.analog_gain = 2.0f;
    for (ISPPipe::pipe_ver version : {ISPPipe::pipe_ver_b0, ISPPipe::pipe_ver_c0}) {
        SCOPED_TRACE(testing::Message() << "pipe version " << version);
        GainTunedEngine e(cpf, version, rb.Typical());
        const zel_output& out = e.Run(rb.Typical());
        const yuvp1_chnr_public_config& c =
            version == ISPPipe::pipe_ver_b0 ? out.yuvp1_b0->chnr : out.yuvp1_c0->chnr;
        EXPECT_EQ(c.tuned_0, 200);
        EXPECT_EQ(c.tuned_1, 7);
        EXPECT_EQ(c.tuned_2, 20);
        EXPECT_EQ(c.tuned_3, 30);
        EXPECT_EQ(c.tuned_4, 2);
        EXPECT_EQ(c.tuned_5, 0);
        EXPECT_EQ(c.tuned_6, 100);
        EXPECT_EQ(c.tuned_7, 225);
        ExpectTaps(c, {20, 5, 1});
        EXPECT_EQ(c.tuned_10, 2000);

        // Frame use 1 has no section: every field falls back on its default.
        OrlaZelRuntimeParams still = rb.Typical();
        still.frame_use = xo_ume_frame_use_still;
        const zel_output& out_still = e.Run(still);
        const yuvp1_chnr_public_config& d =
            version == ISPPipe::pipe_ver_b0 ? out_still.yuvp1_b0->chnr : out_still.yuvp1_c0->chnr;
        EXPECT_EQ(d.tuned_0, 0);
        EXPECT_EQ(d.tuned_2, 255);
        ExpectTaps(d, {32, 0, 0});
    }
}

// Each field falls back on its own default: a parameter with more values than its field, or one on a grid
// without nodes, is treated as missing and leaves the others alone.
TEST(ChromaNR, UnusableParametersFallBackOneByOne) {
    auto cpf =
        GainTuning(Blocks_CHNR, {GainParam(0, Type_u16_7, 100, 300),
                                 {10, Type_u16_7, 0, 1, {2}, {1, 2, 3, 4}},  // two values for one field
                                 {2, Type_u8, 0, 2, {1}, {9}},               // domain 2: no nodes
                                 GainParam(8, Type_u8, 21, 21)});
    cpf.sections[0].gages.push_back({2, 0, NodeType_f32, {}});
    cpf.sections[0].domains.push_back({2, {2}});
    LoadedTuning tuning(cpf);
    ASSERT_TRUE(tuning.ok());
    zel_parameters params;
    params.cpffs = tuning.cpffs();
    params.machines = tuning.machines();
    Zel_Defaults defaults;
    yuvp1_chnr_public_config cfg{};
    VelmoZelChromaNR block(&cfg);
    RuntimeBuilder rb;
    rb.exposure.analog_gain = 3.0f;
    block.Configure(params, rb.Typical(), defaults, nullptr, nullptr);
    EXPECT_EQ(cfg.tuned_0, 300);
    EXPECT_EQ(cfg.tuned_10, 0);
    EXPECT_EQ(cfg.tuned_2, 255);
    ExpectTaps(cfg, {22, 0, 5});  // s = 21: tap2 = 5, t = 31, centre + 1
}

// The low-light denoise factor applies in libVelmoZelVek only, after the normalisation.
TEST(ChromaNR, LowLightFactorInTheVekLibrary) {
    LoadedTuning tuning(
        GainTuning(Blocks_CHNR, {GainParam(8, Type_u8, 20, 20), GainParam(9, Type_u8, 4, 4)}));
    zel_parameters params;
    params.cpffs = tuning.cpffs();
    params.machines = tuning.machines();
    params.ull2_valid = true;
    params.ull2_denoise_a = 2.0f;
    Zel_Defaults defaults;
    yuvp1_chnr_public_config cfg{};
    VelmoZelChromaNR block(&cfg);
    RuntimeBuilder rb;
    block.Configure(params, rb.Typical(), defaults, nullptr, nullptr);
#if VELMOZEL_VEK
    ExpectTaps(cfg, {8, 8, 4});
#else
    ExpectTaps(cfg, {20, 4, 2});
#endif
    params.ull2_valid = false;
    block.Configure(params, rb.Typical(), defaults, nullptr, nullptr);
    ExpectTaps(cfg, {20, 4, 2});
}

}  // namespace
