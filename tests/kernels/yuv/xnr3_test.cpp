// XNR3 noise reduction: ten tuned words, the denoise level gated by parameter 9, and its low-light scaling.

#include "kernels/yuv/xnr3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"

namespace {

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

}  // namespace
