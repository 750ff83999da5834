// SPDX-License-Identifier: Apache-2.0
// AWB statistics through the engine: defaults, tuning with fall-back, and publication while the grid plan is
// valid.

#include "kernels/stats/awb_stats.h"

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
using velmozel::tuning::Container;

TEST(AWBStats, DefaultsOnThePlannedGrid) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    for (int pass = 0; pass < 2; ++pass) {
        const xo_css_m7_awb_kernel_config* c = pipe.last().awb;
        ASSERT_NE(c, nullptr) << (pass == 0 ? "after Reset" : "after Run");
        EXPECT_EQ(c->threshold_0, 8190);
        EXPECT_EQ(c->threshold_1, 8190);
        EXPECT_EQ(c->threshold_2, 8190);
        EXPECT_EQ(c->threshold_3, 8190);
        EXPECT_EQ(c->enable, 1);
        EXPECT_EQ(c->mode, 1);
        // 1920 x 1080: 59 x 33 blocks of 32 pixels from (10, 2).
        EXPECT_EQ(c->grid_width, 59);
        EXPECT_EQ(c->grid_height, 33);
        EXPECT_EQ(c->block_width_log2, 5);
        EXPECT_EQ(c->block_height_log2, 5);
        EXPECT_EQ(c->x_start, 10);
        EXPECT_EQ(c->y_start, 2);
        engine.Run(b.Typical());
    }
}

TEST(AWBStats, NotHandedOverWithoutAGridPlan) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    for (uint16_t w : {uint16_t{0}, uint16_t{1920}}) {
        OrlaZelRuntimeParams rt = b.WithResolution(w, w == 0 ? 1080 : 0);
        engine.Run(rt);
        EXPECT_EQ(pipe.last().awb, nullptr);
        engine.Reset(rt);
        EXPECT_EQ(pipe.last().awb, nullptr);
    }
    engine.Run(RuntimeBuilder::Empty());
    EXPECT_EQ(pipe.last().awb, nullptr);
    engine.Reset(RuntimeBuilder::Empty());
    EXPECT_EQ(pipe.last().awb, nullptr);

    // The last planned grid stays in the record; a valid plan hands it over again.
    engine.Run(b.WithResolution(640, 480));
    ASSERT_NE(pipe.last().awb, nullptr);
    EXPECT_EQ(pipe.last().awb->grid_width, 38);
    EXPECT_EQ(pipe.last().awb->grid_height, 29);
}

TEST(AWBStats, TunedFieldsWithFallBackOnTheFirstTuningRecord) {
    // Record 0 tunes threshold_2 and mode, record 1 threshold_0 only.
    Container container;
    container.records = {
        KernelTuning({Block{Blocks_AWB, {Constant(2, Type_u16, {1000}), Constant(4, Type_s16, {3})}}}),
        KernelTuning({Block{Blocks_AWB, {Constant(0, Type_u16, {2000})}}})};
    TuningBlob tuning(container);
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, tuning.get(), b.Typical(), 0, 0);
    const xo_css_m7_awb_kernel_config* c = pipe.last().awb;
    ASSERT_NE(c, nullptr);

    struct Case {
        int tuning_index;
        uint16_t t0, t1, t2;
        uint8_t mode;
    };
    // Parameters missing from the selected record come from the first one; an index out of range selects
    // the first record.
    const Case cases[] = {{0, 8190, 8190, 1000, 3},
                          {1, 2000, 8190, 1000, 3},
                          {2, 8190, 8190, 1000, 3},
                          {-1, 8190, 8190, 1000, 3}};
    for (const Case& k : cases) {
        OrlaZelRuntimeParams rt = b.Typical();
        rt.tuning_index = k.tuning_index;
        engine.Run(rt);
        ASSERT_EQ(pipe.last().awb, c);
        SCOPED_TRACE(testing::Message() << "tuning index " << k.tuning_index);
        EXPECT_EQ(c->threshold_0, k.t0);
        EXPECT_EQ(c->threshold_1, k.t1);
        EXPECT_EQ(c->threshold_2, k.t2);
        EXPECT_EQ(c->threshold_3, 8190);
        EXPECT_EQ(c->mode, k.mode);
        EXPECT_EQ(c->enable, 1);
    }

    // Without a grid plan the fields are still recomputed, but nothing is handed over.
    OrlaZelRuntimeParams rt = RuntimeBuilder::Empty();
    rt.tuning_index = 1;
    engine.Run(rt);
    EXPECT_EQ(pipe.last().awb, nullptr);
    EXPECT_EQ(c->threshold_0, 2000);
    EXPECT_EQ(c->grid_width, 59);

    // Reset restores the defaults.
    engine.Reset(b.Typical());
    EXPECT_EQ(c->threshold_0, 8190);
    EXPECT_EQ(c->threshold_2, 8190);
    EXPECT_EQ(c->mode, 1);
}

}  // namespace
