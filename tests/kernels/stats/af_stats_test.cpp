// SPDX-License-Identifier: Apache-2.0
// AF statistics through the engine: defaults and filter shifts, tuning with coefficient carry-over, and
// publication while the grid plan is valid.

#include "kernels/stats/af_stats.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "support/kernel_tuning.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/records.h"

namespace {

using velmozel::testing::Constant;
using velmozel::testing::KernelTuning;
using velmozel::testing::TuningBlob;
using velmozel::tuning::Block;
using velmozel::tuning::Container;

std::vector<double> Filled(size_t n, double v) {
    return std::vector<double>(n, v);
}

TEST(AFStats, FilterShift) {
    struct Case {
        uint8_t fill;
        uint8_t shift;
    };
    // Sum of weights 4 x 5 + 2 x 6 + 1 = 33 per unit of coefficient.
    const Case cases[] = {
        {0, 7},     // log2(0): raised to 7
        {1, 7},     // 33 -> 5, raised to 7
        {8, 8},     // 264 -> 8.04 -> 8
        {16, 9},    // 528 -> 9.04 -> 9
        {255, 13},  // 8415 -> 13.04 -> 13: 14 is never reached
    };
    for (const Case& k : cases) {
        uint8_t c[12];
        std::memset(c, k.fill, sizeof c);
        EXPECT_EQ(VelmoZelAFStats::CalcFilterShift(c), k.shift) << "coefficients " << int(k.fill);
    }
}

TEST(AFStats, DefaultsOnThePlannedGrid) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    Zel_Defaults defaults;
    xo_css_m7_af_kernel_config d;
    defaults.GetAf(&d);
    for (int pass = 0; pass < 2; ++pass) {
        const xo_css_m7_af_kernel_config* c = pipe.last().af;
        ASSERT_NE(c, nullptr) << (pass == 0 ? "after Reset" : "after Run");
        // The shifts computed from the default coefficients equal the stored defaults.
        EXPECT_EQ(c->filter1_shift, 9);
        EXPECT_EQ(c->filter2_shift, 9);
        EXPECT_EQ(d.filter1_shift, 9);
        EXPECT_EQ(d.filter2_shift, 9);
        EXPECT_EQ(std::memcmp(c, &d, 36), 0);  // coefficients, companion values and controls
        EXPECT_EQ(c->enable, 1);
        // 1920 x 1080: 29 x 16 blocks of 64 pixels, centred.
        EXPECT_EQ(c->grid_width, 29);
        EXPECT_EQ(c->grid_height, 16);
        EXPECT_EQ(c->block_width_log2, 6);
        EXPECT_EQ(c->block_height_log2, 6);
        EXPECT_EQ(c->x_start, 32);
        EXPECT_EQ(c->y_start, 28);
        engine.Run(b.Typical());
    }
}

TEST(AFStats, NotHandedOverWithoutAGridPlan) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    engine.Run(RuntimeBuilder::Empty());
    EXPECT_EQ(pipe.last().af, nullptr);
    engine.Reset(b.WithResolution(0, 0));
    EXPECT_EQ(pipe.last().af, nullptr);
    engine.Run(b.WithResolution(1920, 1080));
    EXPECT_NE(pipe.last().af, nullptr);
}

TEST(AFStats, TunedFirstFilterOnlyAndCoefficientCarryOver) {
    // Record 0 tunes the controls and the second companion value; record 1 also the first coefficient set
    // (all 8: 33 x 8 = 264, shift 8) and, with one element too many, the second set.
    Container container;
    container.records = {
        KernelTuning({Block{Blocks_AF, {Constant(13, Type_u32_0, {77777}), Constant(2, Type_s16, {42})}}}),
        KernelTuning({Block{Blocks_AF,
                            {Constant(10, Type_s16, Filled(12, 8)), Constant(11, Type_u32_0, {123456}),
                             Constant(12, Type_s16, Filled(13, 1))}}})};
    TuningBlob tuning(container);
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, tuning.get(), b.Typical(), 0, 0);
    const xo_css_m7_af_kernel_config* c = pipe.last().af;
    ASSERT_NE(c, nullptr);
    Zel_Defaults defaults;
    xo_css_m7_af_kernel_config d;
    defaults.GetAf(&d);

    OrlaZelRuntimeParams rt = b.Typical();
    rt.tuning_index = 1;
    engine.Run(rt);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(c->filter1_coeffs[i], 8) << i;
    EXPECT_EQ(c->filter1_param, 123456u);
    EXPECT_EQ(c->filter1_shift, 8);
    EXPECT_EQ(std::memcmp(c->filter2_coeffs, d.filter2_coeffs, 12), 0);
    EXPECT_EQ(c->filter2_param, 77777u);  // from the first record
    EXPECT_EQ(c->filter2_shift, 9);
    EXPECT_EQ(c->control_2, 42);
    EXPECT_EQ(c->control_0, d.control_0);

    // Record 0 has no coefficients: the first set keeps its tuned values; its companion value does not.
    rt.tuning_index = 0;
    engine.Run(rt);
    EXPECT_EQ(c->filter1_coeffs[0], 8);
    EXPECT_EQ(c->filter1_shift, 8);
    EXPECT_EQ(c->filter1_param, d.filter1_param);

    // Without a grid plan the fields are updated all the same, but nothing is handed over.
    OrlaZelRuntimeParams no_res = RuntimeBuilder::Empty();
    no_res.tuning_index = 1;
    engine.Reset(b.Typical());
    EXPECT_EQ(std::memcmp(c->filter1_coeffs, d.filter1_coeffs, 12), 0);
    engine.Run(no_res);
    EXPECT_EQ(pipe.last().af, nullptr);
    EXPECT_EQ(c->filter1_coeffs[0], 8);
    EXPECT_EQ(c->filter1_shift, 8);
}

TEST(AFStats, ExtremeResolutionsAndFocusRectangles) {
    const xo_rectangle rects[] = {
        {0, 0, 8191, 8191},     {-5000, -5000, -100, -100},           {9000, 9000, 20000, 20000},
        {8000, 8000, 100, 100}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}};
    const uint16_t sizes[] = {0, 1, 2, 149, 1920, 65535};
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    for (uint16_t w : sizes) {
        for (uint16_t h : sizes) {
            for (const xo_rectangle& r : rects) {
                OrlaZelRuntimeParams rt = b.WithResolution(w, h);
                rt.focus_rect = &r;
                engine.Run(rt);
                const xo_css_m7_af_kernel_config* c = pipe.last().af;
                SCOPED_TRACE(testing::Message() << w << " x " << h << " rect " << r.left << ", " << r.top
                                                << ", " << r.right << ", " << r.bottom);
                if (w == 0 || h == 0) {
                    EXPECT_EQ(c, nullptr);
                    continue;
                }
                ASSERT_NE(c, nullptr);
                EXPECT_GE(c->x_start, 10);
                EXPECT_GE(c->y_start, 2);
                EXPECT_GE(c->grid_width, 16);
                EXPECT_LE(c->grid_width, 32);
                EXPECT_GE(c->grid_height, 16);
                EXPECT_LE(c->grid_height, 24);
                EXPECT_EQ(c->filter1_shift, 9);
            }
        }
    }
}

}  // namespace
