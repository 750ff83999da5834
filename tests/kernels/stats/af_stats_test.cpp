// AF statistics through the engine: defaults and filter shifts, tuning with coefficient carry-over, and
// publication while the grid plan is valid.

#include "kernels/stats/af_stats.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/records.h"

namespace {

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
    engine.Run(b.Typical());
    EXPECT_NE(pipe.last().af, nullptr);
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
