// SPDX-License-Identifier: Apache-2.0
// AWB filter-response statistics through the engine: handed over by Reset only, defaults and tuning.

#include "kernels/stats/awb_fr_stats.h"

#include <gtest/gtest.h>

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

// The constructor already resets the engine, so the pipe holds a record before the first explicit
// call. The test then follows that record through one Run, which withholds it, and one Reset,
// which hands it over again.
TEST(AWBFRStats, HandedOverByResetOnly) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    const xo_css_m7_awb_fr_kernel_config* c = pipe.last().awb_fr;
    ASSERT_NE(c, nullptr);
    // Default filter: only the centre tap, 128: shift 7 both ways.
    EXPECT_EQ(c->coeffs[5], 128);
    // The shift follows the sum of the coefficients: with the single tap of 128, log2(128) = 7.
    EXPECT_EQ(c->shift, 7);
    EXPECT_EQ(c->enable, 0);  // never written
    // 1920 x 1080: 29 x 16 blocks of 64 pixels from (10, 2).
    EXPECT_EQ(c->grid_width, 29);
    EXPECT_EQ(c->grid_height, 16);
    EXPECT_EQ(c->block_width_log2, 6);
    EXPECT_EQ(c->block_height_log2, 6);
    EXPECT_EQ(c->x_start, 10);
    EXPECT_EQ(c->y_start, 2);

    engine.Run(b.Typical());
    EXPECT_EQ(pipe.last().awb_fr, nullptr);
    engine.Reset(b.Typical());
    // The same address comes back, so a pointer taken once can be used to read the record after
    // later calls.
    EXPECT_EQ(pipe.last().awb_fr, c);
}

// 640 x 480 gives blocks of 32 x 16 pixels, so the grid covers 19 x 32 = 608 by 24 x 16 = 384
// pixels. The two block sizes differ, which would expose swapped axes.
TEST(AWBFRStats, ResetWithoutAGridPlanKeepsTheGrid) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.WithResolution(640, 480), 0, 0);
    const xo_css_m7_awb_fr_kernel_config* c = pipe.last().awb_fr;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->grid_width, 19);
    EXPECT_EQ(c->grid_height, 24);

    engine.Reset(RuntimeBuilder::Empty());
    EXPECT_EQ(pipe.last().awb_fr, nullptr);
    // The pipe has no pointer now, so the old grid is read through c.
    EXPECT_EQ(c->grid_width, 19);
    EXPECT_EQ(c->grid_height, 24);
    EXPECT_EQ(c->block_width_log2, 5);
    EXPECT_EQ(c->block_height_log2, 4);
}

TEST(AWBFRStats, TunedFilterAndItsShift) {
    // Six different values show a wrong order as well as a wrong value.
    TuningBlob tuning(KernelTuning({Block{
        Blocks_AWB_FR, {Constant(6, Type_s16, {1, 2, 3, 4, 5, 6}), Constant(7, Type_u32_0, {1234})}}}));
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, tuning.get(), b.Typical(), 0, 0);
    const xo_css_m7_awb_fr_kernel_config* c = pipe.last().awb_fr;
    ASSERT_NE(c, nullptr);

    // Run applies the tuning to the record although it hands nothing over, so the checks below
    // must go through c.
    engine.Run(b.Typical());
    EXPECT_EQ(pipe.last().awb_fr, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c->coeffs[i], i + 1);
    EXPECT_EQ(c->filter_param, 1234u);
    // Each coefficient once: log2(21) + 0.5 = 4.89 -> 4.
    EXPECT_EQ(c->shift, 4);

    // Reset hands over the defaults.
    engine.Reset(b.Typical());
    EXPECT_EQ(pipe.last().awb_fr, c);
    EXPECT_EQ(c->coeffs[0], 0);
    EXPECT_EQ(c->coeffs[5], 128);
    EXPECT_EQ(c->filter_param, 0u);
    EXPECT_EQ(c->shift, 7);
}

TEST(AWBFRStats, UntunedCoefficientsComeFromTheDefaults) {
    // A coefficient parameter of seven elements does not fit and counts as missing.
    TuningBlob tuning(KernelTuning({Block{Blocks_AWB_FR, {Constant(6, Type_s16, {1, 2, 3, 4, 5, 6, 7})}}}));
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, tuning.get(), b.Typical(), 0, 0);
    const xo_css_m7_awb_fr_kernel_config* c = pipe.last().awb_fr;
    ASSERT_NE(c, nullptr);
    engine.Run(b.Typical());
    // Had the first six elements been copied, this entry would be 1 and the shift 4, as in the
    // test above.
    EXPECT_EQ(c->coeffs[0], 0);
    EXPECT_EQ(c->coeffs[5], 128);
    EXPECT_EQ(c->shift, 7);
}

}  // namespace
