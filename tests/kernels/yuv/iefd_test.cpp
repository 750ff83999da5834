// Image enhancement filter: defaults after Reset, the radial parameters, the hardware adaptations and the
// sharpness controls, on the block itself.

#include "kernels/yuv/iefd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "defaults/zel_defaults.h"
#include "support/runtime_builder.h"

namespace {

struct IEFdFixture : testing::Test {
    Zel_Defaults defaults;
    yuvp1_iefd_public_config cfg{};
    VelmoZelIEFd block{&cfg};
    zel_output out{};
    RuntimeBuilder rb;

    void ResetWith(const OrlaZelRuntimeParams& rt) {
        block.Reset(zel_parameters{}, rt, defaults, &out, nullptr);
    }
    void ConfigureWith(const OrlaZelRuntimeParams& rt) {
        block.Configure(zel_parameters{}, rt, defaults, &out, nullptr);
    }
};

TEST_F(IEFdFixture, DefaultsAfterResetAreAdaptedToTheHardware) {
    ResetWith(rb.WithResolution(1920, 1080));
    const yuvp1_iefd_cfg_units_public_config& u = cfg.cfg_units;
    for (int16_t b : u.cu_ed.b) EXPECT_EQ(b, 255) << "511 halved";
    EXPECT_EQ(u.cu3.x[0], 0);
    EXPECT_EQ(u.cu3.x[1], 255);
    EXPECT_EQ(u.cu7.x[0], 0);
    EXPECT_EQ(u.cu7.x[1], 255);
    EXPECT_EQ(cfg.tuned_39, 255) << "w0: 256 limited to 255";
    for (uint16_t w : {cfg.tuned_40, cfg.tuned_41, cfg.tuned_42, cfg.tuned_43, cfg.tuned_44}) EXPECT_EQ(w, 0);
    EXPECT_EQ(cfg.tuned_67, 1);
    EXPECT_EQ(cfg.tuned_68, 1);

    // Configure without tuning gives the same record.
    const yuvp1_iefd_public_config after_reset = cfg;
    ConfigureWith(rb.WithResolution(1920, 1080));
    EXPECT_EQ(std::memcmp(&cfg, &after_reset, sizeof cfg), 0);
}

TEST_F(IEFdFixture, RadialParametersFromTheResolution) {
    struct Case {
        int width, height;
        int16_t cx, cy;
        uint32_t cx_sqr, cy_sqr;
        int8_t shift;
        uint8_t gain;
    };
    const Case cases[] = {
        {1920, 1080, -960, -540, 921600, 291600, 4, 110},
        {320, 240, -160, -120, 25600, 14400, 0, 127},                // s = 0: no search
        {160, 120, -80, -60, 6400, 3600, -2, 127},                   // Q below 32768
        {1, 1, 0, 0, 0, 0, -47, 127},                                // Q = 0: L = -32
        {65535, 65535, -32767, -32767, 16777215, 16777215, 9, 127},  // squares limited to 24 bits
        {0, 65535, 0, -32767, 0, 16777215, 8, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const OrlaZelRuntimeParams rt =
            rb.WithResolution(static_cast<uint16_t>(c.width), static_cast<uint16_t>(c.height));
        for (int pass = 0; pass < 2; ++pass) {
            pass == 0 ? ResetWith(rt) : ConfigureWith(rt);
            EXPECT_EQ(cfg.center_x, c.cx);
            EXPECT_EQ(cfg.center_y, c.cy);
            EXPECT_EQ(cfg.center_x_sqr, c.cx_sqr);
            EXPECT_EQ(cfg.center_y_sqr, c.cy_sqr);
            EXPECT_EQ(cfg.radial_shift, c.shift);
            EXPECT_EQ(cfg.radial_gain, c.gain);
        }
    }
}

TEST_F(IEFdFixture, NoResolutionGivesCentreZeroAndShiftMinus47) {
    ResetWith(RuntimeBuilder::Empty());
    EXPECT_EQ(cfg.center_x, 0);
    EXPECT_EQ(cfg.center_x_sqr, 0u);
    EXPECT_EQ(static_cast<uint8_t>(cfg.radial_shift), 0xD1);
    EXPECT_EQ(cfg.radial_gain, 127);
}

TEST_F(IEFdFixture, UnsharpWeightsSumTo256) {
    struct Case {
        uint16_t in[6], out[6];
    };
    const Case cases[] = {
        {{0, 10, 10, 10, 5, 10}, {44, 11, 11, 11, 5, 10}},  // S = 200: w1, w2, w3 + 1
        {{50, 0, 0, 0, 25, 0}, {52, 1, 0, 0, 25, 0}},       // S = 250: w1 + 1
        {{46, 0, 0, 0, 25, 0}, {48, 1, 0, 1, 25, 0}},       // S = 246: w1 and w3 + 1
        {{60, 0, 0, 0, 25, 0}, {56, 0, 0, 0, 25, 0}},       // S = 260: no increment
        {{255, 0, 0, 0, 0, 0}, {255, 0, 0, 0, 0, 0}},       // the default: w0 = 256 limited to 255
        {{0, 0, 0, 0, 40, 0}, {255, 0, 0, 0, 40, 0}},       // w0 negative, limited as unsigned
        {{0, 65535, 0, 0, 0, 0}, {255, 255, 0, 0, 0, 0}},   // wide weights limited
    };
    for (const Case& c : cases) {
        uint16_t* w[6] = {&cfg.tuned_39, &cfg.tuned_40, &cfg.tuned_41,
                          &cfg.tuned_42, &cfg.tuned_43, &cfg.tuned_44};
        for (int i = 0; i < 6; ++i) *w[i] = c.in[i];
        block.ValidateUnsharpKernelIsLegal();
        for (int i = 0; i < 6; ++i) EXPECT_EQ(*w[i], c.out[i]) << "w" << i << " of case w0 = " << c.in[0];
        if (c.out[0] < 255) {
            EXPECT_EQ(c.out[0] + 8 * c.out[4] + 4 * (c.out[1] + c.out[2] + c.out[3] + c.out[5]), 256);
        }
    }
}

TEST_F(IEFdFixture, FirmwareLimitsKeepFields67And68InsideTheFirstTwoSegments) {
    struct Case {
        int16_t x0, x2;
        uint16_t in, out;
    };
    const Case cases[] = {
        {10, 100, 50, 50},    {10, 100, 500, 99}, {10, 100, 0, 11},
        {10, 100, 65535, 99}, {100, 10, 50, 101},  // crossed bounds: the lower one wins
    };
    for (const Case& c : cases) {
        cfg.cfg_units.cu6.x[0] = c.x0;
        cfg.cfg_units.cu6.x[2] = c.x2;
        cfg.cfg_units.cu_unsharp.x[0] = c.x0;
        cfg.cfg_units.cu_unsharp.x[2] = c.x2;
        cfg.tuned_67 = c.in;
        cfg.tuned_68 = c.in;
        block.ValidateFWlimitations();
        EXPECT_EQ(cfg.tuned_67, c.out) << c.in;
        EXPECT_EQ(cfg.tuned_68, c.out) << c.in;
    }
}

// Units 3 and 7 are moved to a halved input axis; the slope doubles so that the rise stays, and the general
// rescaling of a unit gives the same slopes for two points and 4 fraction bits.
TEST_F(IEFdFixture, HalvedAxisKeepsTheRise) {
    struct Case {
        int16_t x0, x1, a, b;
        int16_t x0_out, x1_out, a_out;
    };
    const Case cases[] = {
        {0, 511, 0, 7, 0, 255, 0},         // the default: slope 0 stays 0
        {0, 511, 16, 0, 0, 255, 32},       // slope 1.0 becomes 2.0
        {0, 511, -1, 0, 0, 255, -2},       // negative: floor of the rise, slope truncated toward zero
        {0, 511, 4095, 0, 0, 255, -34},    // the 16-bit end value wraps
        {0, 511, -4096, 0, 0, 255, 32},    // the 16-bit end value wraps
        {100, 100, 16, 0, 50, 50, 4095},   // zero width
        {300, 100, 16, 0, 150, 50, 4095},  // descending breakpoints
        {-32768, 32767, 32767, 0, -16384, 16383, -4},  // widest unit, steepest slope
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << ".." << c.x1 << " slope " << c.a);
        for (yuvp1_iefd_cu_public_config<2>* cu : {&cfg.cfg_units.cu3, &cfg.cfg_units.cu7}) {
            *cu = {{c.x0, c.x1}, {c.a}, {c.b}};
        }
        block.ApplyHWBugWorkAround();
        for (yuvp1_iefd_cu_public_config<2>* cu : {&cfg.cfg_units.cu3, &cfg.cfg_units.cu7}) {
            EXPECT_EQ(cu->x[0], c.x0_out);
            EXPECT_EQ(cu->x[1], c.x1_out);
            EXPECT_EQ(cu->a[0], c.a_out);
            EXPECT_EQ(cu->b[0], c.b);
        }
        int16_t x[2] = {c.x0, c.x1}, y[2] = {}, a[1] = {c.a}, b[1] = {c.b};
        VelmoZelIEFd::UpdateCUxAxis(x, y, a, b, 2, 4);
        EXPECT_EQ(a[0], c.a_out);
        EXPECT_EQ(b[0], c.b);
    }
}

TEST(IEFdUpdateCUxAxis, DegenerateUnitsOnlyHalveTheBreakpoints) {
    int16_t x[1] = {100}, y[1] = {}, a[1] = {7}, b[1] = {9};
    VelmoZelIEFd::UpdateCUxAxis(x, y, a, b, 1, 4);
    EXPECT_EQ(x[0], 50);
    EXPECT_EQ(a[0], 7);
    int16_t x2[2] = {0, 100}, a2[1] = {7}, b2[1] = {9}, y2[2] = {};
    VelmoZelIEFd::UpdateCUxAxis(x2, y2, a2, b2, 2, 17);
    EXPECT_EQ(x2[1], 50);
    EXPECT_EQ(a2[0], 7);
}

TEST_F(IEFdFixture, ManualSharpness) {
    struct Case {
        int8_t s;
        uint8_t in, out;
    };
    const Case cases[] = {
        {-128, 40, 0},  // 40 x 1/129
        {-128, 0, 0},   // zero strength: (s + 128) / 4
        {-64, 40, 20},  // 40 x 0.5039
        {127, 10, 50},  // factor 5
        {127, 20, 63},  // limited
        {64, 0, 48},    // (64 + 128) / 4
        {32, 10, 20},   // 10 x 2.0079
        {1, 31, 31},    // 31 x 1.0315
    };
    for (const Case& c : cases) {
        cfg.tuned_64 = c.in;
        cfg.tuned_66 = c.in;
        block.ApplyManualSharpness(c.s);
        EXPECT_EQ(cfg.tuned_64, c.out) << int(c.s) << " on " << int(c.in);
        EXPECT_EQ(cfg.tuned_66, c.out) << int(c.s) << " on " << int(c.in);
    }
    // The strength grows with the control over the whole range.
    int previous = -1;
    for (int s = -128; s <= 127; ++s) {
        if (s == 0) continue;
        cfg.tuned_64 = 12;
        block.ApplyManualSharpness(static_cast<int8_t>(s));
        EXPECT_GE(cfg.tuned_64, previous) << s;
        previous = cfg.tuned_64;
    }
}

TEST_F(IEFdFixture, ManualSharpnessAppliesInResetAndConfigureButNotAtZero) {
    OrlaZelRuntimeParams rt = rb.WithResolution(640, 480);
    ResetWith(rt);
    const uint8_t base64 = cfg.tuned_64;
    const uint8_t base66 = cfg.tuned_66;
    rt.manual_sharpness = -128;
    for (int pass = 0; pass < 2; ++pass) {
        pass == 0 ? ResetWith(rt) : ConfigureWith(rt);
        yuvp1_iefd_public_config expected{};
        VelmoZelIEFd reference(&expected);
        expected.tuned_64 = base64;
        expected.tuned_66 = base66;
        reference.ApplyManualSharpness(-128);
        EXPECT_EQ(cfg.tuned_64, expected.tuned_64);
        EXPECT_EQ(cfg.tuned_66, expected.tuned_66);
    }
    // Every frame starts again from the defaults: no accumulation.
    ConfigureWith(rt);
    ConfigureWith(rt);
    rt.manual_sharpness = 0;
    ConfigureWith(rt);
    EXPECT_EQ(cfg.tuned_64, base64);
    EXPECT_EQ(cfg.tuned_66, base66);
}

TEST_F(IEFdFixture, AdjustSharpening) {
    struct Case {
        float factor;
        uint8_t in, out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.5f, 40, 20}, {2.0f, 40, 63},  {1.5f, 10, 15}, {0.0f, 40, 0},
        {nan, 40, 0},   {1e30f, 40, 63},  // saturated to the int range, low byte 255, limited to 63
    };
    for (const Case& c : cases) {
        cfg.tuned_64 = c.in;
        cfg.tuned_66 = c.in;
        block.AdjustSharpening(c.factor);
        EXPECT_EQ(cfg.tuned_64, c.out) << c.factor;
        EXPECT_EQ(cfg.tuned_66, c.out) << c.factor;
    }
}

}  // namespace
