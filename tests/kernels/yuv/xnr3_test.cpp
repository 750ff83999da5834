// SPDX-License-Identifier: Apache-2.0
// XNR3 noise reduction: ten tuned words, the denoise level gated by parameter 9, and its low-light scaling.

#include "kernels/yuv/xnr3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "support/block_tuning.h"
#include "support/kernel_tuning.h"
#include "support/loaded_tuning.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"

namespace {

using velmozel::testing::FixtureParam;
using velmozel::testing::FixtureRecord;
using velmozel::testing::FixtureSection;
using velmozel::tuning::Param;

// Two sections: frame-use index 0 tunes parameters 9 and 10 (level `level_0`), index 1 tunes only parameter
// 10 (level 900), so a still frame has no parameter 9.
velmozel::tuning::CpfRecord GatedLevel(double level_0) {
    velmozel::tuning::CpfRecord cpf;
    cpf.sections = {
        FixtureSection(Blocks_XNR3, {FixtureParam(9, {19}, Type_u16), FixtureParam(10, {level_0}, Type_u16)}),
        FixtureSection(Blocks_XNR3, {FixtureParam(10, {900}, Type_u16)})};
    cpf.use = {{0, 1}};
    return cpf;
}

OrlaZelRuntimeParams Frame(xo_ume_frame_use use) {
    OrlaZelRuntimeParams rt{};
    rt.frame_use = use;
    return rt;
}

TEST(Xnr3AdjustDenoise, RoundsHalfAwayThenLimits) {
    struct Case {
        uint32_t level;
        float factor;
        float returned;
        uint32_t result;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {2047, 0.5f, 1024.0f, 1024},  // 1023.5 rounds away from zero
        {1500, 2.0f, 3000.0f, 2047}, {1500, 0.0f, 0.0f, 0}, {1000, -0.5f, -500.0f, 0},
        {5, 0.5f, 3.0f, 3},          {1000, nan, nan, 0},
    };
    Zel_Defaults defaults;
    xo_css_xnr3_config cfg{};
    zel_output out{};
    VelmoZelXNR3 xnr3(zel_parameters{}, RuntimeBuilder::Empty(), defaults, &cfg, &out);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.level << " x " << c.factor);
        cfg.denoise_level = c.level;
        const float r = xnr3.AdjustDenoise(c.factor);
        if (std::isnan(c.returned)) {
            EXPECT_TRUE(std::isnan(r));
        } else {
            EXPECT_EQ(r, c.returned);
        }
        EXPECT_EQ(cfg.denoise_level, c.result);
    }
}

TEST(Xnr3Block, WithoutTuningWordsAreDefaultsAndLevelStays2047) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    const xo_css_xnr3_config* xnr3 = pipe.last().xnr3;
    ASSERT_NE(xnr3, nullptr);
    Zel_Defaults defaults;
    xo_css_xnr3_config d;
    defaults.GetXnr3(&d);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(std::memcmp(xnr3, &d, offsetof(xo_css_xnr3_config, denoise_level)), 0);
        EXPECT_EQ(xnr3->denoise_level, 2047u);
        engine.Run(b.Typical());
        ASSERT_EQ(pipe.last().xnr3, xnr3);
    }
}

#if VELMOZEL_VEK
// The low-light factor scales each frame's level once; a level carried over from an earlier frame (no
// parameter 9) is the unscaled one, so the level does not decay frame after frame.
TEST(Xnr3Block, LowLightFactorScalesEachFrameOnce) {
    Zel_Defaults defaults;
    xo_css_xnr3_config cfg{};
    zel_output out{};
    zel_parameters params;
    VelmoZelXNR3 xnr3(params, RuntimeBuilder::Empty(), defaults, &cfg, &out);
    params.ull2_valid = true;
    params.ull2_denoise_a = 0.5f;
    for (int frame = 0; frame < 3; ++frame) {
        xnr3.Configure(params, RuntimeBuilder::Empty(), defaults, &out, nullptr);
        EXPECT_EQ(cfg.denoise_level, 1024u) << "frame " << frame;
    }
    params.ull2_valid = false;
    xnr3.Configure(params, RuntimeBuilder::Empty(), defaults, &out, nullptr);
    EXPECT_EQ(cfg.denoise_level, 2047u);
}
#endif

TEST(Xnr3Block, TunedWordsAndLevel) {
    std::vector<Param> params;
    for (int id = 0; id <= 10; ++id) params.push_back(FixtureParam(id, {100.0 + id}, Type_u16));
    params[3] = FixtureParam(3, {70000}, Type_u32_0);  // two-byte evaluation keeps the low 16 bits
    params[5] = FixtureParam(5, {1, 2});               // two elements do not fit one word: default
    velmozel::testing::TunedEngine t(FixtureRecord(Blocks_XNR3, params), RuntimeBuilder::Empty());
    t.engine->Run(RuntimeBuilder::Empty());
    const xo_css_xnr3_config* x = t.pipe.last().xnr3;
    ASSERT_NE(x, nullptr);
    Zel_Defaults defaults;
    xo_css_xnr3_config d;
    defaults.GetXnr3(&d);
    const uint32_t words[] = {x->tuned_0, x->tuned_1, x->tuned_2, x->tuned_3, x->tuned_4,      x->tuned_5,
                              x->tuned_6, x->tuned_7, x->tuned_8, x->tuned_9, x->denoise_level};
    const uint32_t expected[] = {100, 101, 102, 4464, 104, d.tuned_5, 106, 107, 108, 109, 110};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(words[i], expected[i]) << "word " << i;
}

TEST(Xnr3Block, LevelIsReadOnlyWhenParameter9Was) {
    velmozel::testing::TunedEngine t(GatedLevel(500), Frame(xo_ume_frame_use_still));
    const xo_css_xnr3_config* x = t.pipe.last().xnr3;
    ASSERT_NE(x, nullptr);
    // Parameter 10 alone does not set the level: 2047 after the reset stays.
    t.engine->Run(Frame(xo_ume_frame_use_still));
    EXPECT_EQ(x->denoise_level, 2047u);
    EXPECT_EQ(x->tuned_9, 0u);
    // With parameter 9 the level is tuned, and a later frame without it carries the level over.
    t.engine->Run(Frame(xo_ume_frame_use_preview));
    EXPECT_EQ(x->denoise_level, 500u);
    EXPECT_EQ(x->tuned_9, 19u);
    t.engine->Run(Frame(xo_ume_frame_use_still));
    EXPECT_EQ(x->denoise_level, 500u);
    // A missing parameter 10 gives 2047.
    velmozel::testing::TunedEngine u(FixtureRecord(Blocks_XNR3, {FixtureParam(9, {19}, Type_u16)}),
                                     Frame(xo_ume_frame_use_preview));
    u.engine->Run(Frame(xo_ume_frame_use_preview));
    EXPECT_EQ(u.pipe.last().xnr3->denoise_level, 2047u);
}

#if VELMOZEL_VEK
// A carried level is scaled once per frame from its unscaled value.
TEST(Xnr3Block, CarriedLevelIsScaledFromItsUnscaledValue) {
    velmozel::testing::LoadedTuning tuning(GatedLevel(1000));
    ASSERT_TRUE(tuning.ok());
    Zel_Defaults defaults;
    xo_css_xnr3_config cfg{};
    zel_output out{};
    zel_parameters params;
    params.cpffs = tuning.cpffs();
    params.machines = tuning.machines();
    VelmoZelXNR3 xnr3(params, Frame(xo_ume_frame_use_preview), defaults, &cfg, &out);
    params.ull2_valid = true;
    params.ull2_denoise_a = 0.5f;
    const xo_ume_frame_use uses[] = {xo_ume_frame_use_preview, xo_ume_frame_use_still,
                                     xo_ume_frame_use_still};
    for (xo_ume_frame_use use : uses) {
        xnr3.Configure(params, Frame(use), defaults, &out, nullptr);
        EXPECT_EQ(cfg.denoise_level, 500u) << "frame use " << use;
    }
}
#endif

#if VELMOZEL_VEK
// Through the engine: a ULL2 table whose factor is 0.5 halves the tuned level 1000 on the frame that tunes it
// and on every later frame that carries it over, instead of halving it again frame after frame.
TEST(Xnr3Block, CarriedLevelDoesNotDecayThroughTheEngine) {
    velmozel::tuning::Ull2Record ull2;
    ull2.entries = {velmozel::tuning::Ull2Entry{0.0f, {{0, 0, 0, 0, 128, 64}}},
                    velmozel::tuning::Ull2Entry{100.0f, {{0, 0, 0, 0, 128, 64}}}};
    velmozel::tuning::Container container;
    container.records = {ull2, GatedLevel(1000)};
    velmozel::testing::TuningBlob blob(container);
    exposure_params exposure{10000, 1.0f, 1.0f, 0, 0, 0, 0};
    auto frame = [&](xo_ume_frame_use use, uint8_t ull2_enable) {
        OrlaZelRuntimeParams rt = Frame(use);
        rt.exposure = &exposure;
        rt.ull2_enable = ull2_enable;
        return rt;
    };
    RecordingPipe pipe;
    VelmoZelImpl engine(&pipe, nullptr, blob.get(), frame(xo_ume_frame_use_preview, 1), 0, 0);
    struct Step {
        xo_ume_frame_use use;
        uint8_t ull2_enable;
        uint32_t level;
    };
    const Step steps[] = {{xo_ume_frame_use_preview, 1, 500}, {xo_ume_frame_use_still, 1, 500},
                          {xo_ume_frame_use_still, 1, 500},   {xo_ume_frame_use_still, 1, 500},
                          {xo_ume_frame_use_still, 0, 1000},  {xo_ume_frame_use_still, 1, 500}};
    int n = 0;
    for (const Step& s : steps) {
        engine.Run(frame(s.use, s.ull2_enable));
        ASSERT_NE(pipe.last().xnr3, nullptr);
        EXPECT_EQ(pipe.last().xnr3->denoise_level, s.level) << "frame " << n++;
    }
}
#endif

}  // namespace
