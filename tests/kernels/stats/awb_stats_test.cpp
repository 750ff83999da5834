// AWB statistics through the engine: defaults, tuning with fall-back, and publication while the grid plan is
// valid.

#include "kernels/stats/awb_stats.h"

#include <gtest/gtest.h>

#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/records.h"

namespace {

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

}  // namespace
