// SPDX-License-Identifier: Apache-2.0
// Y edge enhancement and noise reduction: the 28 tuned fields of block 25 and the 8-bit centre weight.

#include "kernels/yuv/yeenr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "defaults/zel_defaults.h"
#include "support/gain_tuning.h"
#include "support/loaded_tuning.h"
#include "support/runtime_builder.h"

namespace {

using velmozel::testing::GainParam;
using velmozel::testing::GainTunedEngine;
using velmozel::testing::GainTuning;
using velmozel::testing::LoadedTuning;
using velmozel::tuning::Param;

// The parameters of block 25 with the type of their field; parameter 17 is not read.
bool IsWide(int id) {
    return (id >= 4 && id <= 7) || id == 18 || id >= 25;
}
Type TypeOf(int id) {
    return IsWide(id) ? Type_u16_7 : Type_u8;
}

// The record the block computes from `params`, at gain 2.
yuvp1_y_ee_nr_public_config Configured(std::vector<Param> params) {
    LoadedTuning tuning(GainTuning(Blocks_YEENR, std::move(params)));
    EXPECT_TRUE(tuning.ok());
    zel_parameters zp;
    zp.cpffs = tuning.cpffs();
    zp.machines = tuning.machines();
    Zel_Defaults defaults;
    yuvp1_y_ee_nr_public_config cfg{};
    VelmoZelYEENR block(&cfg);
    RuntimeBuilder rb;
    rb.exposure.analog_gain = 2.0f;
    block.Reset(zp, rb.Typical(), defaults, nullptr, nullptr);
    block.Configure(zp, rb.Typical(), defaults, nullptr, nullptr);
    return cfg;
}

TEST(YEENR, CentreWeightInEightBitArithmetic) {
    struct Case {
        int tap0, tap1, centre;
    };
    const Case cases[] = {
        {0, 0, 63},    // 64 is not below 63
        {4, 8, 16},    // 64 - 48
        {8, 8, 0},     // 64 - 64
        {10, 10, 63},  // 64 - 80 wraps to 240
        {255, 255, 63}, {1, 0, 60},
    };
    for (const Case& c : cases) {
        const yuvp1_y_ee_nr_public_config cfg =
            Configured({GainParam(0, Type_u8, c.tap0, c.tap0), GainParam(1, Type_u8, c.tap1, c.tap1)});
        EXPECT_EQ(cfg.filter_centre, c.centre) << c.tap0 << " + " << c.tap1;
        EXPECT_EQ(cfg.tuned_0, c.tap0);
        EXPECT_EQ(cfg.tuned_1, c.tap1);
    }
}

// Every field takes its own parameter (parameter N gives 10 + N at gain 1 and 30 + N at gain 3, so 20 + N at
// gain 2); parameter 17 changes nothing.
TEST(YEENR, EveryTunedFieldThroughTheEngine) {
    std::vector<Param> params;
    for (int id = 0; id <= 28; ++id) params.push_back(GainParam(id, TypeOf(id), 10 + id, 30 + id));
    RuntimeBuilder rb;
    rb.exposure.analog_gain = 2.0f;
    GainTunedEngine e(GainTuning(Blocks_YEENR, params), ISPPipe::pipe_ver_b0, rb.Typical());
    const yuvp1_y_ee_nr_public_config c = e.Run(rb.Typical()).yuvp1_b0->y_ee_nr;

    const struct {
        int id;
        int value;
    } fields[] = {
        {0, c.tuned_0},   {1, c.tuned_1},   {2, c.tuned_2},   {3, c.tuned_3},   {4, c.tuned_4},
        {5, c.tuned_5},   {6, c.tuned_6},   {7, c.tuned_7},   {8, c.tuned_8},   {9, c.tuned_9},
        {10, c.tuned_10}, {11, c.tuned_11}, {12, c.tuned_12}, {13, c.tuned_13}, {14, c.tuned_14},
        {15, c.tuned_15}, {16, c.tuned_16}, {18, c.tuned_18}, {19, c.tuned_19}, {20, c.tuned_20},
        {21, c.tuned_21}, {22, c.tuned_22}, {23, c.tuned_23}, {24, c.tuned_24}, {25, c.tuned_25},
        {26, c.tuned_26}, {27, c.tuned_27}, {28, c.tuned_28},
    };
    for (const auto& f : fields) EXPECT_EQ(f.value, 20 + f.id) << "parameter " << f.id;
    EXPECT_EQ(c.filter_centre, 63) << "4 x (20 + 21) wraps";
    EXPECT_EQ(c.reserved, 0);

    params.erase(params.begin() + 17);
    GainTunedEngine without17(GainTuning(Blocks_YEENR, params), ISPPipe::pipe_ver_b0, rb.Typical());
    const yuvp1_y_ee_nr_public_config c2 = without17.Run(rb.Typical()).yuvp1_b0->y_ee_nr;
    EXPECT_EQ(std::memcmp(&c, &c2, sizeof c), 0);
}

TEST(YEENR, WithoutTuningEveryFieldIsZeroAndTheCentre63) {
    const yuvp1_y_ee_nr_public_config cfg = Configured({});
    yuvp1_y_ee_nr_public_config expected{};
    expected.filter_centre = 63;
    EXPECT_EQ(std::memcmp(&cfg, &expected, sizeof cfg), 0);
}

// A parameter with two values for one field falls back on the default without touching its neighbours.
TEST(YEENR, OversizedParametersAreMissing) {
    const yuvp1_y_ee_nr_public_config cfg = Configured(
        {GainParam(8, Type_u8, 5, 5), {9, Type_u8, 0, 1, {2}, {1, 2, 3, 4}}, GainParam(10, Type_u8, 7, 7)});
    EXPECT_EQ(cfg.tuned_8, 5);
    EXPECT_EQ(cfg.tuned_9, 0);
    EXPECT_EQ(cfg.tuned_10, 7);
}

}  // namespace
