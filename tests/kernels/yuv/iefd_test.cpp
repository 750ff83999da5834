// SPDX-License-Identifier: Apache-2.0
// Image enhancement filter: defaults after Reset, the radial parameters, the hardware adaptations and the
// sharpness controls, on the block itself.

#include "kernels/yuv/iefd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"
#include "kernels/yuv/yuvp1_c0.h"
#include "support/gain_tuning.h"
#include "support/loaded_tuning.h"
#include "support/runtime_builder.h"

namespace {

using velmozel::testing::GainArray;
using velmozel::testing::GainParam;
using velmozel::testing::GainTunedEngine;
using velmozel::testing::GainTuning;
using velmozel::testing::LoadedTuning;
using velmozel::tuning::Param;

constexpr int32_t kSlopePrecision = 22;  // 4 fraction bits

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
        {2886, 2886, -1443, -1443, 2082249, 2082249, 5, 64},  // gain 128 at shift 6 still does not fit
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

// The unit of a record as plain numbers, for comparisons.
template <int N>
std::vector<int> Unit(const yuvp1_iefd_cu_public_config<N>& cu) {
    std::vector<int> v(cu.x, cu.x + N);
    v.insert(v.end(), cu.a, cu.a + N - 1);
    v.insert(v.end(), cu.b, cu.b + N - 1);
    return v;
}

// The record of an untuned C0 group at 1920 x 1080.
yuvp1_iefd_public_config UntunedRecord() {
    RuntimeBuilder rb;
    GainTunedEngine e(GainTuning(Blocks_IEFD, {}), ISPPipe::pipe_ver_c0, rb.Typical());
    return e.Run(rb.Typical()).yuvp1_c0->iefd;
}

// A unit tuned at two gain nodes is blended in point form at gain 2 and lands on the unit's arrays with the
// precisions of its parameters (slopes with 4 fraction bits).
TEST(IEFdTuning, UnitBlendedBetweenTwoNodes) {
    const std::vector<Param> params = {
        GainArray(12, Type_s16_6, 0, {0, 100, 200, 300}, {0, 300, 600, 900}),  // cu6 x
        GainArray(13, Type_s16_6, kSlopePrecision, {16, 32, 48},
                  {8, 16, 64}),  // slopes 1, 2, 3 and 0.5, 1, 4
        GainArray(14, Type_s16_6, 0, {0, 100, 300}, {0, 200, 400}),
    };
    RuntimeBuilder rb;
    rb.exposure.analog_gain = 2.0f;
    GainTunedEngine e(GainTuning(Blocks_IEFD, params), ISPPipe::pipe_ver_c0, rb.Typical());
    const yuvp1_iefd_public_config c = e.Run(rb.Typical()).yuvp1_c0->iefd;
    // Points (0, 0) (200, 150) (400, 350) (600, 1100): slopes 0.75, 1, 3.75.
    EXPECT_EQ(Unit(c.cfg_units.cu6), (std::vector<int>{0, 200, 400, 600, 12, 16, 60, 0, 150, 350}));

    // At a node the unit is that node's.
    rb.exposure.analog_gain = 3.0f;
    const yuvp1_iefd_public_config at3 = e.Run(rb.Typical()).yuvp1_c0->iefd;
    EXPECT_EQ(Unit(at3.cfg_units.cu6), (std::vector<int>{0, 300, 600, 900, 8, 16, 64, 0, 200, 400}));

    // The other units keep their defaults.
    const yuvp1_iefd_public_config d = UntunedRecord();
    EXPECT_EQ(Unit(c.cfg_units.cu5), Unit(d.cfg_units.cu5));
    EXPECT_EQ(Unit(c.cfg_units.cu7), Unit(d.cfg_units.cu7));
    EXPECT_EQ(Unit(c.cfg_units.cu_unsharp), Unit(d.cfg_units.cu_unsharp));
}

TEST(IEFdTuning, ScalarsThroughTheEngine) {
    const std::vector<Param> params = {
        GainArray(12, Type_s16_6, 0, {0, 200, 400, 600}, {0, 200, 400, 600}),  // cu6
        GainArray(13, Type_s16_6, 0, {0, 0, 0}, {0, 0, 0}),
        GainArray(14, Type_s16_6, 0, {0, 0, 0}, {0, 0, 0}),
        GainParam(27, Type_u8, 10, 30),
        GainParam(28, Type_u16_7, 1000, 3000),
        GainParam(39, Type_u16_7, 0, 0),
        GainParam(40, Type_u16_7, 10, 10),
        GainParam(41, Type_u16_7, 10, 10),
        GainParam(42, Type_u16_7, 10, 10),
        GainParam(43, Type_u16_7, 5, 5),
        GainParam(44, Type_u16_7, 10, 10),
        GainParam(57, Type_u32_0, 5, 5),  // overwritten by the radial step
        GainParam(64, Type_u8, 40, 40),
        GainParam(67, Type_u16_7, 1000, 1000),  // limited to cu6.x[2] - 1
        GainParam(73, Type_u8, 1, 3),
    };
    RuntimeBuilder rb;
    rb.exposure.analog_gain = 2.0f;
    GainTunedEngine e(GainTuning(Blocks_IEFD, params), ISPPipe::pipe_ver_c0_vhdr, rb.Typical());
    const yuvp1_iefd_public_config c = e.Run(rb.Typical()).yuvp1_c0->iefd;
    const yuvp1_iefd_public_config d = UntunedRecord();
    EXPECT_EQ(c.tuned_27, 20);
    EXPECT_EQ(c.tuned_28, 2000);
    EXPECT_EQ(c.tuned_29, d.tuned_29);
    EXPECT_EQ((std::vector<int>{c.tuned_39, c.tuned_40, c.tuned_41, c.tuned_42, c.tuned_43, c.tuned_44}),
              (std::vector<int>{44, 11, 11, 11, 5, 10}));
    EXPECT_EQ(c.center_x_sqr, 921600u);
    EXPECT_EQ(c.radial_shift, 4);
    EXPECT_EQ(c.radial_gain, 110);
    EXPECT_EQ(c.tuned_64, 40);
    EXPECT_EQ(c.tuned_66, d.tuned_66);
    EXPECT_EQ(c.tuned_67, 399);
    EXPECT_EQ(c.tuned_68, d.tuned_68) << "the default, limited by the default unsharp unit";
    EXPECT_EQ(c.tuned_73, 2);

    // The manual control acts on the tuned strength.
    OrlaZelRuntimeParams rt = rb.Typical();
    rt.manual_sharpness = -64;
    EXPECT_EQ(e.Run(rt).yuvp1_c0->iefd.tuned_64, 20);
}

// Units whose element counts differ from the record's, breakpoints that are not ascending and slopes at the
// limits of their type: a larger unit keeps the default, a smaller one fills its first breakpoints, nothing
// outside a unit is written, and every result is defined.
TEST(IEFdTuning, BadUnits) {
    const std::vector<Param> params = {
        GainArray(0, Type_s16_6, 0, {0, 10, 20}, {0, 10, 20}),  // cu1 with three points
        GainArray(1, Type_s16_6, 0, {1, 1}, {1, 1}),
        GainArray(2, Type_s16_6, 0, {1, 1}, {1, 1}),
        GainArray(3, Type_s16_6, 0, {0, 100, 100, 50, 50, 0},
                  {0, 100, 100, 50, 50, 0}),  // cu_ed, not ascending
        GainArray(4, Type_s16_6, 0, {32767, -32768, 32767, -32768, 32767},
                  {32767, -32768, 32767, -32768, 32767}),
        GainArray(5, Type_s16_6, 0, {-32768, 32767, -32768, 32767, 1}, {-32768, 32767, -32768, 32767, 1}),
        GainArray(6, Type_s16_6, 0, {-32768, 32767}, {-32768, 32767}),  // cu3, widest span, steepest slope
        GainArray(7, Type_s16_6, 0, {32767}, {32767}),
        GainArray(8, Type_s16_6, 0, {-32768}, {-32768}),
        GainArray(15, Type_s16_6, 0, {500, 500}, {500, 500}),  // cu7, zero width
        GainArray(16, Type_s16_6, 0, {-32768}, {-32768}),
        GainArray(17, Type_s16_6, 0, {0}, {0}),
        GainArray(18, Type_s16_6, 0, {0, 0}, {0, 0}),  // cu_unsharp with two points
        GainArray(19, Type_s16_6, 0, {0}, {0}),
        GainArray(20, Type_s16_6, 0, {0}, {0}),
    };
    RuntimeBuilder rb;
    const OrlaZelRuntimeParams rt = rb.WithResolution(65535, 0);  // no exposure: gain 1, the first node
    GainTunedEngine e(GainTuning(Blocks_IEFD, params), ISPPipe::pipe_ver_c0, rt);
    const yuvp1_iefd_public_config c = e.Run(rt).yuvp1_c0->iefd;
    const yuvp1_iefd_public_config d = UntunedRecord();
    EXPECT_EQ(Unit(c.cfg_units.cu1), Unit(d.cfg_units.cu1));
    // cu_unsharp: two tuned points (x 0, 0; slope 0, intercept 0), the rest of the default.
    std::vector<int> unsharp = Unit(d.cfg_units.cu_unsharp);
    unsharp[0] = unsharp[1] = 0;  // x[0], x[1]
    unsharp[4] = 0;               // a[0]
    unsharp[7] = 0;               // b[0]
    EXPECT_EQ(Unit(c.cfg_units.cu_unsharp), unsharp);
    EXPECT_EQ(Unit(c.cfg_units.cu5), Unit(d.cfg_units.cu5));
    // cu_ed: breakpoints as tuned; slopes and intercepts halved.
    EXPECT_EQ(Unit(c.cfg_units.cu_ed), (std::vector<int>{0, 100, 100, 50, 50, 0, 16383, -16384, 16383, -16384,
                                                         16383, -16384, 16383, -16384, 16383, 0}));
    EXPECT_EQ(Unit(c.cfg_units.cu3), (std::vector<int>{-16384, 16383, 28, -32768}));
    EXPECT_EQ(Unit(c.cfg_units.cu7), (std::vector<int>{250, 250, 4095, 0}));
    EXPECT_EQ(c.center_x, -32767);
    EXPECT_EQ(c.center_y, 0);
    EXPECT_EQ(c.radial_shift, 8);
    EXPECT_EQ(c.radial_gain, 127);
}

// Parameter 68 without parameter 67 and the group's own lookup of block 38.
TEST(IEFdTuning, GroupLookupOfBlock38) {
    LoadedTuning tuning(GainTuning(Blocks_IEFD, {GainParam(27, Type_u8, 10, 30)}));
    ASSERT_TRUE(tuning.ok());
    zel_parameters params;
    params.cpffs = tuning.cpffs();
    params.machines = tuning.machines();
    Zel_Defaults defaults;
    xo_css_m7_yuvp1_c0_kernel_config cfg{};
    zel_output out{};
    RuntimeBuilder rb;
    rb.exposure.analog_gain = 3.0f;
    VelmoZelYUVP group(params, rb.Typical(), defaults, &cfg, &out);
    EXPECT_EQ(out.yuvp1_c0, &cfg);
    const OrlaZelRuntimeParams rt = rb.Typical();
    TunedReads preview(TunedReader::kIefd, params.cpffs, params.machines, rt, xo_ume_frame_use_preview);
    TunedReads still(TunedReader::kIefd, params.cpffs, params.machines, rt, xo_ume_frame_use_still);
    uint8_t value = 0;
    EXPECT_EQ(preview.Read(27, value), ReadOutcome::kTuned);
    EXPECT_EQ(value, 30);
    uint16_t word = 0;
    EXPECT_EQ(preview.Read(28, word), ReadOutcome::kMissing);
    EXPECT_EQ(still.Read(27, value), ReadOutcome::kMissing);
    EXPECT_EQ(value, 30);
}

// The low-light sharpening factor applies in libVelmoZelVek only, before the manual control.
TEST(IEFdTuning, LowLightFactorInTheVekLibrary) {
    LoadedTuning tuning(
        GainTuning(Blocks_IEFD, {GainParam(64, Type_u8, 40, 40), GainParam(66, Type_u8, 0, 0)}));
    zel_parameters params;
    params.cpffs = tuning.cpffs();
    params.machines = tuning.machines();
    params.ull2_valid = true;
    params.ull2_denoise_b = 0.5f;
    Zel_Defaults defaults;
    yuvp1_iefd_public_config cfg{};
    VelmoZelIEFd block(&cfg);
    RuntimeBuilder rb;
    OrlaZelRuntimeParams rt = rb.Typical();
    block.Configure(params, rt, defaults, nullptr, nullptr);
#if VELMOZEL_VEK
    EXPECT_EQ(cfg.tuned_64, 20);
#else
    EXPECT_EQ(cfg.tuned_64, 40);
#endif
    EXPECT_EQ(cfg.tuned_66, 0);
    rt.manual_sharpness = -64;  // factor 0.504; a zero strength becomes (-64 + 128) / 4
    block.Configure(params, rt, defaults, nullptr, nullptr);
#if VELMOZEL_VEK
    EXPECT_EQ(cfg.tuned_64, 10);
#else
    EXPECT_EQ(cfg.tuned_64, 20);
#endif
    EXPECT_EQ(cfg.tuned_66, 16);
}

}  // namespace
