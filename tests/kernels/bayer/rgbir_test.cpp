// SPDX-License-Identifier: Apache-2.0
// RGB-IR weight maps (libVelmoZelVek only): grid size, validity, resampling, through the engine.

#if VELMOZEL_VEK

#include "kernels/bayer/rgbir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"

namespace {

// Three weight maps of width x height values; map k holds 1000 x (k + 1) + index.
struct IrMaps {
    // With at most 18 x 10 values per map, the three value ranges stay apart: map 1 of a 17 x 10
    // set holds 2000 to 2169. A map that lands in the wrong table therefore shows up in the
    // comparison. A zero width or height leaves the vectors empty.
    IrMaps(uint32_t width, uint32_t height) {
        for (int k = 0; k < 3; ++k) {
            maps[k].resize(width * height);
            for (size_t i = 0; i < maps[k].size(); ++i)
                maps[k][i] = static_cast<uint16_t>(1000 * (k + 1) + i);
        }
        // The pointers refer to the vectors' own storage, so they are taken only after the last
        // resize, and the IrMaps object must outlive each Run() that uses its weight.
        weight = xo_ume_ir_weight_t{width, height, maps[0].data(), maps[1].data(), maps[2].data()};
    }
    std::vector<uint16_t> maps[3];
    xo_ume_ir_weight_t weight;
};

class RgbirEngine : public ::testing::Test {
  protected:
    // The edits to b come after Typical() has built rt, so they count only through the pointers rt
    // keeps into b. Run each frame before the next call, which overwrites the same fields.
    OrlaZelRuntimeParams Frame(uint16_t w, uint16_t h, const xo_ume_ir_weight_t* ir) {
        OrlaZelRuntimeParams rt = b.Typical();
        b.resolution = stream_resolution{0, 0, w, h, w, h, 0};
        b.color.black_level.channel[0] = 64.9f;
        b.color.ir_weight = ir;
        return rt;
    }

    RecordingPipe pipe{ISPPipe::pipe_ver_c0};
    RuntimeBuilder b;
    // Members are constructed in declaration order, so pipe and b must stay above engine: its
    // constructor takes &pipe and already publishes to it.
    VelmoZelImpl engine{&pipe, nullptr, nullptr, RuntimeBuilder::Empty(), 0, 0};
};

// No Run() comes first: the record checked here was published while the fixture constructed the
// engine.
TEST_F(RgbirEngine, ResetPublishesTheDefaultRecord) {
    const xo_css_m7_rgbir_kernel_config* r = pipe.last().rgbir;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ir_level, 64);
    EXPECT_EQ(r->grid_height, 10);
    EXPECT_EQ(r->grid_width, 17);
    EXPECT_EQ(r->weight_map_0[0], 59);
    EXPECT_EQ(r->fixed_512, 512);
}

TEST_F(RgbirEngine, GridFollowsHalfTheOutputResolution) {
    struct Case {
        uint16_t w, h;
        uint16_t grid_width, grid_height;
    };
    // The expected sizes equal the halved output divided by 64, rounded up, plus one. For 480
    // rows, 240 / 64 = 3.75 gives 4 + 1 = 5; for 130, 65 / 64 gives 2 + 1 = 3. Odd sizes halve
    // downwards, so 2049 still gives 1024 and 17 columns.
    const Case cases[] = {{2048, 1152, 17, 10}, {2049, 1153, 17, 10}, {640, 480, 6, 5},
                          {128, 128, 2, 2},     {130, 130, 3, 3},     {0, 0, 1, 1}};
    IrMaps maps(4, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        engine.Run(Frame(c.w, c.h, &maps.weight));
        const xo_css_m7_rgbir_kernel_config* r = pipe.last().rgbir;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->grid_width, c.grid_width);
        EXPECT_EQ(r->grid_height, c.grid_height);
        EXPECT_EQ(r->ir_level, 64);  // the first black level, truncated
        EXPECT_EQ(r->fixed_512, 512);
    }
}

TEST_F(RgbirEngine, SameSizeMapsAreCopiedIntoTheirOwnTables) {
    IrMaps maps(17, 10);
    // This output size gives a 17 x 10 grid, the same as the source maps, so all 170 values must
    // arrive unchanged.
    engine.Run(Frame(2048, 1152, &maps.weight));
    const xo_css_m7_rgbir_kernel_config* r = pipe.last().rgbir;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(r->weight_map_0, r->weight_map_0 + 170), maps.maps[0]);
    EXPECT_EQ(std::vector<uint16_t>(r->weight_map_1, r->weight_map_1 + 170), maps.maps[1]);
    EXPECT_EQ(std::vector<uint16_t>(r->weight_map_2, r->weight_map_2 + 170), maps.maps[2]);
}

TEST_F(RgbirEngine, UnusableInputWithdrawsTheRecordAndKeepsItsContents) {
    IrMaps good(17, 10);
    engine.Run(Frame(2048, 1152, &good.weight));
    const xo_css_m7_rgbir_kernel_config* record = pipe.last().rgbir;
    ASSERT_NE(record, nullptr);
    xo_css_m7_rgbir_kernel_config before;
    // The pipe hands out a pointer to a record that is reused, so a separate copy is needed.
    // Copying bytes also carries any padding, which the later memcmp compares too.
    std::memcpy(&before, record, sizeof(before));

    IrMaps wide(18, 10), tall(17, 11), empty_width(0, 10), empty_height(17, 0);
    IrMaps no_map_1(17, 10);
    no_map_1.weight.map_1 = nullptr;

    struct Case {
        const char* name;
        uint16_t w, h;
        const xo_ume_ir_weight_t* ir;
    };
    // Each case spoils one thing. Width 2050 halves to 1025 and would need 18 columns, and height
    // 1154 halves to 577 and would need 11 rows, one more than the largest accepted grid of 17 x
    // 10.
    const Case cases[] = {
        {"output width 2050", 2050, 1152, &good.weight},
        {"output height 1154", 2048, 1154, &good.weight},
        {"map width 18", 2048, 1152, &wide.weight},
        {"map height 11", 2048, 1152, &tall.weight},
        {"no weight maps", 2048, 1152, nullptr},
        {"map width 0", 2048, 1152, &empty_width.weight},
        {"map height 0", 2048, 1152, &empty_height.weight},
        {"a null map", 2048, 1152, &no_map_1.weight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.Run(Frame(c.w, c.h, c.ir));
        EXPECT_EQ(pipe.last().rgbir, nullptr);
        EXPECT_EQ(std::memcmp(record, &before, sizeof(before)), 0);
    }

    // No colour parameters, or no resolution.
    OrlaZelRuntimeParams rt = Frame(2048, 1152, &good.weight);
    rt.color_params = nullptr;
    engine.Run(rt);
    EXPECT_EQ(pipe.last().rgbir, nullptr);
    // Rebuilding the frame restores the colour parameters, so the missing resolution is the only
    // fault in the next run.
    rt = Frame(2048, 1152, &good.weight);
    rt.resolution = nullptr;
    engine.Run(rt);
    EXPECT_EQ(pipe.last().rgbir, nullptr);

    // A usable frame publishes the record again.
    engine.Run(Frame(2048, 1152, &good.weight));
    // Comparing pointers shows that the same storage is published again, not a new record.
    EXPECT_EQ(pipe.last().rgbir, record);
}

TEST(RgbirBlock, IrLevelIsTruncatedAndSaturated) {
    RecordingPipe pipe;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, RuntimeBuilder::Empty(), 0, 0);
    RuntimeBuilder b;
    IrMaps maps(2, 2);
    struct Case {
        float level;
        uint16_t expected;
    };
    // The level must be clamped before conversion, because converting a float outside the target
    // type's range is undefined in C++. The value 4095.7 tells truncation from rounding, which
    // would give 4096.
    const Case cases[] = {{0.99f, 0}, {4095.7f, 4095}, {-3.0f, 0}, {1e9f, 65535}};
    for (const Case& c : cases) {
        OrlaZelRuntimeParams rt = b.WithResolution(640, 480);
        b.color.black_level.channel[0] = c.level;
        b.color.ir_weight = &maps.weight;
        rt.color_params = &b.color;
        engine.Run(rt);
        ASSERT_NE(pipe.last().rgbir, nullptr);
        EXPECT_EQ(pipe.last().rgbir->ir_level, c.expected) << c.level;
    }
}

// Upsampling reaches one past the last source column and row: those samples repeat the edge.
TEST(BilinearInterpolation, UpsamplingRepeatsTheEdge) {
    const std::vector<uint16_t> source = {0, 100, 200, 300};  // 2 x 2
    // The fill value differs from every expected result, so an entry left unwritten fails the
    // comparison.
    std::vector<uint16_t> dest(16, 0xFFFF);
    // The source size comes before the destination size. The step is 2 / 4 = 0.5, so destination
    // column 3 samples position 1.5, between source column 1 and its repeat, and gives 100 in row
    // 0.
    Bilinear_Interpolation(source.data(), dest.data(), 2, 2, 4, 4);
    const std::vector<uint16_t> expected = {
        0,   50,  100, 100,  // row 0
        100, 150, 200, 200,  // halfway between rows 0 and 1
        200, 250, 300, 300,  // row 1
        200, 250, 300, 300,  // halfway between row 1 and the repeated row 1
    };
    EXPECT_EQ(dest, expected);

    // A single value fills the whole destination (steps of 1/4 keep every weight exact).
    const uint16_t one = 77;
    std::vector<uint16_t> filled(16, 0);
    Bilinear_Interpolation(&one, filled.data(), 1, 1, 4, 4);
    EXPECT_EQ(filled, std::vector<uint16_t>(16, 77));
}

TEST(BilinearInterpolation, StepIsTheRatioOfTheSizesAndValuesTruncate) {
    // 3 columns onto 2: step 1.5, so column 1 samples halfway between source columns 1 and 2.
    const std::vector<uint16_t> row = {0, 10, 21};
    std::vector<uint16_t> dest(2, 0);
    Bilinear_Interpolation(row.data(), dest.data(), 3, 1, 2, 1);
    EXPECT_EQ(dest, (std::vector<uint16_t>{0, 15}));  // 15.5 truncates to 15

    // 2 columns onto 3: step 2/3; column 1 is 7 x 0.6666667 = 4.67, truncated to 4.
    const std::vector<uint16_t> pair = {0, 7};
    std::vector<uint16_t> three(3, 0);
    Bilinear_Interpolation(pair.data(), three.data(), 2, 1, 3, 1);
    EXPECT_EQ(three[0], 0);
    // The third value is left unchecked: it blends 7 with its own repeat, and rounded weights may
    // sum to just under 1, which truncation could turn into 6.
    EXPECT_EQ(three[1], 4);
}

// The calls zero the destination width and height, then the source width and height, and finally
// pass a null source. The nines must survive all five.
TEST(BilinearInterpolation, EmptySizesWriteNothing) {
    const uint16_t source[4] = {1, 2, 3, 4};
    uint16_t dest[4] = {9, 9, 9, 9};
    Bilinear_Interpolation(source, dest, 2, 2, 0, 2);
    Bilinear_Interpolation(source, dest, 2, 2, 2, 0);
    Bilinear_Interpolation(source, dest, 0, 2, 2, 2);
    Bilinear_Interpolation(source, dest, 2, 0, 2, 2);
    Bilinear_Interpolation(nullptr, dest, 2, 2, 2, 2);
    for (uint16_t v : dest) EXPECT_EQ(v, 9);
}

TEST(RgbirBlock, CalculateIRWeightMapSize) {
    uint16_t gw = 0, gh = 0;
    // This helper takes sizes that are already halved: 1024 x 576 stands for a 2048 x 1152 output
    // and gives the same 17 x 10 grid as through the engine.
    Vek_Zel_RGBIR::CalculateIRWeightMapSize(1024, 576, &gw, &gh);
    EXPECT_EQ(gw, 17);
    EXPECT_EQ(gh, 10);
    Vek_Zel_RGBIR::CalculateIRWeightMapSize(320, 240, &gw, &gh);
    EXPECT_EQ(gw, 6);
    EXPECT_EQ(gh, 5);
}

}  // namespace

#endif  // VELMOZEL_VEK
