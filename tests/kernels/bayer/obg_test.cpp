// SPDX-License-Identifier: Apache-2.0
// Optical-black grid: the two grid-size rules, the cell values and the published slot.

#include "kernels/bayer/obg.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/records.h"

namespace {

// Drives the grid kernel through a whole VelmoZelImpl and reads back the slot that the recording
// pipe last received, so sizing, cell filling and publishing are tested together. Construction
// already performs a reset, and later Run and Reset calls update the same slot. Run sizes the grid
// from the output resolution and fills it from the black level, while Reset sizes it from the
// sensor crop and writes zeros. Inputs are changed through the RuntimeBuilder, which has to happen
// before the call meant to see them.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A 16-unit cell on the halved output spans 32 output pixels, so each axis is output / 32 rounded
// up, plus 1. The limits of 146 and 110 apply to the total, border included: 4640 / 32 = 145, and
// the border cell brings it exactly to 146.
TEST(OBGConfigure, GridIsHalfTheOutputInCellsPlusABorderCell) {
    struct Case {
        uint16_t output_width, output_height;
        uint32_t grid_width, grid_height;
    };
    const Case cases[] = {
        {1920, 1080, 61, 35},    // 60 + 1; 33.75 -> 34, + 1
        {8192, 8192, 146, 110},  // 257 and 257, limited
        {4640, 3488, 146, 110},  // 146 and 110 exactly
        {0, 0, 1, 1},            // only the border cell
        {1, 33, 2, 3},
    };
    // One engine serves all cases, so the 1 x 1 grid that follows the limited ones shows that Run
    // recomputes the size and can shrink it.
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    for (const Case& c : cases) {
        b.resolution.output_width = c.output_width;
        b.resolution.output_height = c.output_height;
        engine.Run(b.Typical());
        const xo_css_m7_obgrid_kernel_config* r = pipe.last().obgrid;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->cell_size, 16u);
        EXPECT_EQ(r->reserved_0[0], 0u);
        EXPECT_EQ(r->reserved_0[1], 0u);
        EXPECT_EQ(r->grid_width, c.grid_width) << c.output_width;
        EXPECT_EQ(r->grid_height, c.grid_height) << c.output_height;
    }
}

TEST(OBGConfigure, EveryUsedCellHoldsTwiceTheTruncatedBlackLevel) {
    struct Case {
        float black_level[4];
        int16_t value[4];
    };
    // Truncation toward zero comes before doubling: 63.5 becomes 63 and then 126, where doubling
    // first would give 127. Likewise -5.5 becomes -5 and then -10. The range limit acts on the
    // doubled value, so 20000 becomes 40000 and is held at 32767.
    const Case cases[] = {
        {{64.9f, 64.0f, 64.0f, 63.5f}, {128, 128, 128, 126}},
        {{-5.5f, 0.0f, 0.99f, 16383.9f}, {-10, 0, 0, 32766}},
        // Outside input: NaN counts as 0 and the doubled level is held inside the 16-bit range.
        {{kNaN, kInf, -kInf, 20000.0f}, {0, 32767, -32768, 32767}},
    };
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k) b.color.black_level.channel[k] = c.black_level[k];
        engine.Run(b.Typical());
        const xo_css_m7_obgrid_kernel_config& r = *pipe.last().obgrid;
        // Black-level channel k fills table_k in the same order, with no colour-order remapping.
        const int16_t* tables[4] = {r.table_0, r.table_1, r.table_2, r.table_3};
        for (int k = 0; k < 4; ++k)
            for (uint32_t i = 0; i < r.grid_width * r.grid_height; ++i)
                ASSERT_EQ(tables[k][i], c.value[k]) << "channel " << k << " cell " << i;
    }
    // Without colour values every used cell is 0.
    OrlaZelRuntimeParams rt = b.Typical();
    // The last case left table_3 at 32767, so zeros here mean that Run rewrote the cells instead
    // of skipping them.
    rt.color_params = nullptr;
    engine.Run(rt);
    const xo_css_m7_obgrid_kernel_config& r = *pipe.last().obgrid;
    for (uint32_t i = 0; i < r.grid_width * r.grid_height; ++i) ASSERT_EQ(r.table_3[i], 0);
}

// Cells are packed by the current grid width, not by a fixed stride: the second Run writes indexes
// 0 to 335 and leaves the first Run's values from 336 up to 2134. Index 2135 lies outside both
// grids.
TEST(OBGConfigure, CellsBeyondTheGridKeepTheirValues) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    b.color.black_level.channel[0] = 10.0f;
    engine.Run(b.Typical());  // 61 x 35 cells of 20
    b.color.black_level.channel[0] = 3.0f;
    b.resolution.output_width = 640;
    b.resolution.output_height = 480;
    engine.Run(b.Typical());  // 21 x 16 cells of 6
    const xo_css_m7_obgrid_kernel_config& r = *pipe.last().obgrid;
    EXPECT_EQ(r.grid_width * r.grid_height, 21u * 16u);
    EXPECT_EQ(r.table_0[21 * 16 - 1], 6);
    EXPECT_EQ(r.table_0[21 * 16], 20);
    EXPECT_EQ(r.table_0[61 * 35 - 1], 20);
    EXPECT_EQ(r.table_0[61 * 35], 0);
}

// Reset divides the scaled crop by 16 and rounds up, without halving or a border cell: 3000 / 2 =
// 1500, and 1500 / 16 = 93.75 gives 94.
TEST(OBGReset, GridIsTheScaledSensorCropAndCellsAreCleared) {
    struct Case {
        const char* name;
        sensor_frame_params frame;
        bool with_resolution;
        stream_resolution resolution;
        uint32_t grid_width, grid_height;
    };
    // A zero stream input on one axis turns stream scaling off for both. In that case the height
    // would otherwise be 1500 x 1500 / 3000 = 750, or 47 cells, instead of 94.
    const Case cases[] = {
        {"crop scaled 1/2, no resolution", {0, 0, 4000, 3000, 1, 2, 1, 2, 0, 0}, false, {}, 125, 94},
        {"crop 1/1, stream halves it",
         {0, 0, 4000, 3000, 1, 1, 1, 1, 0, 0},
         true,
         {0, 0, 4000, 3000, 2000, 1500, 0},
         125,
         94},
        {"zero stream input: no stream scaling",
         {0, 0, 2000, 1500, 1, 1, 1, 1, 0, 0},
         true,
         {0, 0, 0, 3000, 2000, 1500, 0},
         125,
         94},
        {"large crop is limited", {0, 0, 65535, 65535, 255, 1, 255, 1, 0, 0}, false, {}, 146, 110},
        {"zero numerators", {0, 0, 4000, 3000, 0, 1, 0, 1, 0, 0}, false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        RecordingPipe pipe;
        RuntimeBuilder b;
        VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
        // Leaves 100 in the used cells of table_1 before the reset, so the zero check has
        // something to clear. The level stays at 50 during Reset, which must ignore it.
        b.color.black_level.channel[1] = 50.0f;
        engine.Run(b.Typical());
        b.frame_params = c.frame;
        b.resolution = c.resolution;
        OrlaZelRuntimeParams rt = b.Typical();
        if (!c.with_resolution) rt.resolution = nullptr;
        engine.Reset(rt);
        const xo_css_m7_obgrid_kernel_config* r = pipe.last().obgrid;
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->cell_size, 16u);
        EXPECT_EQ(r->grid_width, c.grid_width) << c.name;
        EXPECT_EQ(r->grid_height, c.grid_height) << c.name;
        // With zero numerators the grid is 0 x 0 and this loop checks nothing; that case tests
        // only the published size.
        for (uint32_t i = 0; i < r->grid_width * r->grid_height; ++i) ASSERT_EQ(r->table_1[i], 0) << c.name;
    }
}

// Run and Reset have different needs, hence two expectations per case: Reset requires both scaling
// denominators but can do without a resolution, while Run requires the resolution.
TEST(OBG, SlotIsNullWithoutSensorScalingOrResolution) {
    struct Case {
        const char* name;
        std::function<void(OrlaZelRuntimeParams&, RuntimeBuilder&)> change;
        bool run_published;
        bool reset_published;
    };
    const Case cases[] = {
        {"complete", [](OrlaZelRuntimeParams&, RuntimeBuilder&) {}, true, true},
        {"no frame params", [](OrlaZelRuntimeParams& rt, RuntimeBuilder&) { rt.frame_params = nullptr; },
         false, false},
        {"v den 0", [](OrlaZelRuntimeParams&, RuntimeBuilder& b) { b.frame_params.v_scaling_den = 0; }, false,
         false},
        // Configure only needs the vertical denominator.
        {"h den 0", [](OrlaZelRuntimeParams&, RuntimeBuilder& b) { b.frame_params.h_scaling_den = 0; }, true,
         false},
        {"no resolution", [](OrlaZelRuntimeParams& rt, RuntimeBuilder&) { rt.resolution = nullptr; }, false,
         true},
    };
    for (const Case& c : cases) {
        RecordingPipe pipe;
        RuntimeBuilder b;
        // Built before the change is applied, so cases that edit the builder rely on rt pointing
        // at the builder's own structs.
        OrlaZelRuntimeParams rt = b.Typical();
        c.change(rt, b);
        VelmoZelImpl engine(&pipe, nullptr, nullptr, rt, 0, 0);
        // No explicit Reset is needed here, since the constructor has just done one with the same
        // parameters.
        EXPECT_EQ(pipe.last().obgrid != nullptr, c.reset_published) << c.name;
        engine.Run(rt);
        EXPECT_EQ(pipe.last().obgrid != nullptr, c.run_published) << c.name;
    }
}

// Withdrawing only nulls the slot; the record behind it is neither cleared nor resized.
TEST(OBG, WithdrawnRecordKeepsItsContents) {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    b.color.black_level.channel[2] = 7.0f;
    engine.Run(b.Typical());
    // The pointer is taken while the slot is still published, as the next Run leaves no other way
    // to reach the record.
    xo_css_m7_obgrid_kernel_config* r = pipe.last().obgrid;
    ASSERT_NE(r, nullptr);
    OrlaZelRuntimeParams rt = b.Typical();
    rt.resolution = nullptr;
    engine.Run(rt);
    EXPECT_EQ(pipe.last().obgrid, nullptr);
    EXPECT_EQ(r->grid_width, 61u);
    EXPECT_EQ(r->table_2[0], 14);
}

}  // namespace
