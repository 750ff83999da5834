// SPDX-License-Identifier: Apache-2.0
// AE statistics through the engine: gains, conversion matrix, weight-map resampling and carry-over, and the
// resampling itself.

#include "kernels/stats/ae_stats.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/velmozel_impl.h"
#include "kernels/stats/resample_grid.h"
#include "support/kernel_tuning.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/records.h"

namespace {

using velmozel::testing::Constant;
using velmozel::testing::KernelTuning;
using velmozel::testing::TuningBlob;
using velmozel::tuning::Block;

struct AeEngine {
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine;

    explicit AeEngine(const xo_binary_data* tuning = nullptr)
        : engine(&pipe, nullptr, tuning, b.Typical(), 0, 0) {}

    const xo_css_m7_ae_kernel_config* Run(const OrlaZelRuntimeParams& rt) {
        engine.Run(rt);
        return pipe.last().ae;
    }
};

void ExpectRow(const xo_css_m7_ae_kernel_config* c, int row, int a, int b, int d, int e) {
    EXPECT_EQ(c->conversion_matrix[row][0], a) << "row " << row;
    EXPECT_EQ(c->conversion_matrix[row][1], b) << "row " << row;
    EXPECT_EQ(c->conversion_matrix[row][2], d) << "row " << row;
    EXPECT_EQ(c->conversion_matrix[row][3], e) << "row " << row;
}

TEST(AEStats, ResetHandsOverUnitWeightsOnThePlannedGrid) {
    AeEngine e;
    const xo_css_m7_ae_kernel_config* c = e.pipe.last().ae;
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c->wb_gains[i], 256);
    for (int row = 0; row < 4; ++row)
        ExpectRow(c, row, row == 0 ? 128 : 0, row == 1 ? 128 : 0, row == 2 ? 128 : 0, row == 3 ? 128 : 0);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(c->weights[i], 1) << "weight " << i;
    EXPECT_EQ(c->enable, 1);
    // 1920 x 1080: 29 x 16 blocks of 64 pixels from (0, 0).
    EXPECT_EQ(c->grid_width, 29);
    EXPECT_EQ(c->grid_height, 16);
    EXPECT_EQ(c->block_width_log2, 6);
    EXPECT_EQ(c->block_height_log2, 6);
    EXPECT_EQ(c->x_start, 0);
    EXPECT_EQ(c->y_start, 0);

    e.engine.Reset(RuntimeBuilder::Empty());
    EXPECT_EQ(e.pipe.last().ae, nullptr);
}

TEST(AEStats, MatrixAndGainsWithoutColourMatrixTuningOrWhiteBalance) {
    AeEngine e;
    const xo_css_m7_ae_kernel_config* c = e.Run(e.b.WithResolution(1920, 1080));
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c->wb_gains[i], 256);
    ExpectRow(c, 0, 128, 0, 0, 0);
    ExpectRow(c, 1, 0, 64, 64, 0);
    ExpectRow(c, 2, 0, 0, 0, 128);
    ExpectRow(c, 3, 0, 0, 0, 128);  // the luma row keeps its value
}

TEST(AEStats, LumaRowFromTheColourSpaceTuningAndItsCarryOver) {
    // Luma coefficients 0.299, 0.587, 0.114 in 1/16384; the second frame use has no tuning section.
    velmozel::tuning::CpfRecord cpf =
        KernelTuning({Block{Blocks_CSC, {Constant(0, Type_s16, {4899, 9617, 1868, 0, 0, 0, 0, 0, 0})}}});
    cpf.use = {{0, -1}};
    TuningBlob tuning(cpf);
    AeEngine e(tuning.get());

    OrlaZelRuntimeParams rt = e.b.Typical();
    const xo_css_m7_ae_kernel_config* c = e.Run(rt);
    ASSERT_NE(c, nullptr);
    // 0.299 x 128 = 38.3, 0.587 / 2 x 128 = 37.6, 0.114 x 128 = 14.6.
    ExpectRow(c, 3, 38, 38, 38, 15);

    // The luma row goes through the colour matrix: a red gain of 2 doubles its first entry.
    e.b.color.color_matrix[0][0] = 2.0f;
    c = e.Run(rt);
    ExpectRow(c, 0, 256, 0, 0, 0);
    ExpectRow(c, 3, 77, 38, 38, 15);

    // Frame use 1 finds no parameter: the row keeps its value until Reset.
    rt.frame_use = xo_ume_frame_use_still;
    e.b.color.color_matrix[0][0] = 1.0f;
    c = e.Run(rt);
    ExpectRow(c, 0, 128, 0, 0, 0);
    ExpectRow(c, 3, 77, 38, 38, 15);
    e.engine.Reset(rt);
    ExpectRow(c, 3, 0, 0, 0, 128);
}

TEST(AEStats, LumaCoefficientsAreIn1Of16384) {
    // Coefficients on half a step of the row's 1/128 show their scale: 4928, 9600 / 2 and 1856 in 1/16384 are
    // 38.5, 37.5 and 14.5 in 1/128, rounded away from zero.
    TuningBlob tuning(
        KernelTuning({Block{Blocks_CSC, {Constant(0, Type_s16, {4928, 9600, 1856, 0, 0, 0, 0, 0, 0})}}}));
    AeEngine e(tuning.get());
    const xo_css_m7_ae_kernel_config* c = e.Run(e.b.Typical());
    ASSERT_NE(c, nullptr);
    ExpectRow(c, 3, 39, 38, 38, 15);
}

TEST(AEStats, Gains) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float r_per_g, b_per_g;
        uint16_t green, red, blue;
    };
    const Case cases[] = {
        {2.0f, 0.5f, 512, 256, 1024}, {0.1f, 1.0f, 256, 1280, 256},  // red limited to 1280
        {1e-9f, 1.0f, 256, 256, 256},                                // beyond 32 bits: 256
        {0.0f, 1.0f, 256, 256, 256},                                 // infinite
        {-1.0f, 1.0f, 256, 256, 256},                                // negative
        {nan, 1.0f, 256, 256, 256},   {inf, 1.0f, 256, 256, 256},
        {6.0f, 6.0f, 1280, 256, 256},  // F = 6: green limited
    };
    AeEngine e;
    for (const Case& k : cases) {
        OrlaZelRuntimeParams rt = e.b.Typical();
        e.b.awb.r_per_g = k.r_per_g;
        e.b.awb.b_per_g = k.b_per_g;
        const xo_css_m7_ae_kernel_config* c = e.Run(rt);
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(testing::Message() << "r/g " << k.r_per_g << " b/g " << k.b_per_g);
        EXPECT_EQ(c->wb_gains[0], k.green);
        EXPECT_EQ(c->wb_gains[1], k.red);
        EXPECT_EQ(c->wb_gains[2], k.blue);
        EXPECT_EQ(c->wb_gains[3], k.green);
    }
}

TEST(AEStats, ColourMatrixEntriesAreLimited) {
    AeEngine e;
    OrlaZelRuntimeParams rt = e.b.Typical();
    const float m[3][3] = {{5.0f, -5.0f, 0.5f},
                           {-0.3f, 1.0f, std::numeric_limits<float>::quiet_NaN()},
                           {0.0f, std::numeric_limits<float>::infinity(), 1.5f}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) e.b.color.color_matrix[r][k] = m[r][k];
    const xo_css_m7_ae_kernel_config* c = e.Run(rt);
    ASSERT_NE(c, nullptr);
    ExpectRow(c, 0, 512, -320, -320, 64);
    ExpectRow(c, 1, -38, 64, 64, 0);  // -38.4 -> -38; NaN -> 0
    ExpectRow(c, 2, 0, 512, 512, 192);
}

TEST(AEStats, WeightGridResampledOntoThePlannedGrid) {
    AeEngine e;
    // A 32 x 24 grid of ones on 1920 x 1080 gives ones in every cell of the 29 x 16 grid.
    std::vector<uint8_t> ones(32 * 24, 1);
    weight_grid grid{32, 24, ones.data()};
    OrlaZelRuntimeParams rt = e.b.Typical();
    rt.ae_weight_grid = &grid;
    const xo_css_m7_ae_kernel_config* c = e.Run(rt);
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 29 * 16; ++i) ASSERT_EQ(c->weights[i], 1) << "cell " << i;

    // A horizontal ramp 0, 5, 10, ... over 32 columns of 60 pixels: block j starts at pixel 64 j.
    std::vector<uint8_t> ramp(32 * 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) ramp[y * 32 + x] = static_cast<uint8_t>(5 * x);
    grid.weights = ramp.data();
    c = e.Run(rt);
    EXPECT_EQ(c->weights[0], 0);
    EXPECT_EQ(c->weights[1], 5);     // column 1.067: 5.33
    EXPECT_EQ(c->weights[28], 149);  // column 29.87: 149.3
    EXPECT_EQ(c->weights[29], 0);    // the second row starts again
}

TEST(AEStats, WeightsCarryOverWhenTheGridIsMissingOrTooSmall) {
    AeEngine e;
    std::vector<uint8_t> fives(32 * 24, 5);
    weight_grid grid{32, 24, fives.data()};
    OrlaZelRuntimeParams rt = e.b.Typical();
    rt.ae_weight_grid = &grid;
    const xo_css_m7_ae_kernel_config* c = e.Run(rt);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->weights[0], 5);

    // Grids that cannot be resampled, a null weight array and a missing grid all keep the weights. The small
    // grids point at exactly as many weights as they claim, so the sanitizer build sees any read beyond them.
    std::vector<uint8_t> one(1, 9), row(7, 9), column(5, 9);
    const weight_grid bad[] = {{1, 1, one.data()}, {7, 1, row.data()},  {1, 5, column.data()},
                               {0, 0, one.data()}, {0, 24, one.data()}, {32, 24, nullptr}};
    for (const weight_grid& g : bad) {
        OrlaZelRuntimeParams r = e.b.Typical();
        r.ae_weight_grid = &g;
        c = e.Run(r);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->weights[0], 5) << g.width << " x " << g.height;
        EXPECT_EQ(c->weights[29 * 16 - 1], 5) << g.width << " x " << g.height;
    }
    c = e.Run(e.b.Typical());
    EXPECT_EQ(c->weights[0], 5);

    // Odd sizes that can be resampled read only inside the grid.
    std::vector<uint8_t> odd(3 * 2, 5);
    const weight_grid small{3, 2, odd.data()};
    rt.ae_weight_grid = &small;
    c = e.Run(rt);
    EXPECT_EQ(c->weights[0], 5);

    // Reset brings back unit weights.
    e.engine.Reset(e.b.Typical());
    EXPECT_EQ(e.pipe.last().ae->weights[0], 1);
}

TEST(AEStats, HandedOverByConfigureWithoutAGridPlan) {
    AeEngine e;
    EXPECT_NE(e.Run(RuntimeBuilder::Empty()), nullptr);
    e.engine.Reset(RuntimeBuilder::Empty());
    EXPECT_EQ(e.pipe.last().ae, nullptr);
    EXPECT_NE(e.Run(RuntimeBuilder::Empty()), nullptr);
}

TEST(AEStats, ExtremeResolutions) {
    AeEngine e;
    std::vector<uint8_t> ramp(7 * 3);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i * 12);
    const weight_grid grid{7, 3, ramp.data()};
    const uint16_t sizes[] = {0, 1, 2, 17, 1920, 65535};
    for (uint16_t w : sizes) {
        for (uint16_t h : sizes) {
            OrlaZelRuntimeParams rt = e.b.WithResolution(w, h);
            rt.ae_weight_grid = &grid;
            const xo_css_m7_ae_kernel_config* c = e.Run(rt);
            ASSERT_NE(c, nullptr);
            EXPECT_LE(c->grid_width * c->grid_height, 768);
            e.engine.Reset(rt);
            EXPECT_EQ(e.pipe.last().ae == nullptr, w == 0 || h == 0) << w << " x " << h;
        }
    }
}

TEST(ResampleGrid, EqualGridsAreCopied) {
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    uint8_t dst[6] = {};
    ResampleGrid<uint8_t>(src, dst, 3, 2, 8.0f, 16.0f, 3, 2, 8, 16, 1.0f, 1.0f, 0, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], src[i]);
}

TEST(ResampleGrid, BilinearWithLinearExtrapolationPastTheSecondToLastLine) {
    // 3 x 2 source cells of 10 x 10 pixels: value = 10 x column + 40 x row.
    const uint8_t src[6] = {0, 10, 20, 40, 50, 60};
    // 5 x 3 destination blocks of 5 x 7 pixels starting at (2, 0): columns 0.2, 0.7, 1.2, 1.7 and 2.2 (past
    // the second-to-last column), rows 0, 0.7 and 1.4 (past the second-to-last row).
    uint8_t dst[15] = {};
    ResampleGrid<uint8_t>(src, dst, 3, 2, 10.0f, 10.0f, 5, 3, 5, 7, 1.0f, 1.0f, 0, 2);
    const uint8_t expected[15] = {2, 7, 12, 17, 22, 30, 35, 40, 45, 50, 58, 63, 68, 73, 78};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(dst[i], expected[i]) << "block " << i;
}

TEST(ResampleGrid, ResultsKeepTheirLowBits) {
    // Column 1.5 of two: extrapolated to 1.5 x the last column.
    const uint8_t up[4] = {0, 200, 0, 200};
    uint8_t dst[1] = {};
    ResampleGrid<uint8_t>(up, dst, 2, 2, 10.0f, 10.0f, 1, 1, 10, 10, 1.0f, 1.0f, 0, 15);
    EXPECT_EQ(dst[0], static_cast<uint8_t>(300));
    const uint8_t down[4] = {200, 0, 200, 0};
    ResampleGrid<uint8_t>(down, dst, 2, 2, 10.0f, 10.0f, 1, 1, 10, 10, 1.0f, 1.0f, 0, 15);
    EXPECT_EQ(dst[0], static_cast<uint8_t>(-99));  // -100 + 0.5, truncated toward zero
}

TEST(ResampleGrid, ASumPastTheIntegerRangeSaturatesBeforeItsLowBitsAreKept) {
    // Block 1 lies at column -1 / cell_w, before the first: 255 extrapolated to 2^31 - 0.5, which the half
    // added makes exactly 2^31 (the first value past the range), so it saturates to 2^31 - 1 (low bits 255).
    const uint8_t src[4] = {255, 0, 255, 0};
    uint8_t dst[3] = {0, 0, 77};  // the grid, then a byte that is not the grid's
    ResampleGrid<uint8_t>(src, dst, 2, 2, 0x1.fe0002p-24f, 10.0f, 2, 1, 1, 10, 1.0f, -1.0f, 0, 0);
    EXPECT_EQ(dst[0], 255);
    EXPECT_EQ(dst[1], 255);
    EXPECT_EQ(dst[2], 77) << "written past the grid";
}

// Every value is the blend of the source cells around its block, as the resample defines it: the rows through
// the source one after the other, upwards (negative scale), past the last row and column, over several bands
// of columns.
TEST(ResampleGrid, EveryValueIsTheBlendOfItsSourceCells) {
    auto lines = [](float v, int n, int& i0, int& i1, float& w0, float& w1) {
        int iv = static_cast<int>(v);
        if (iv < 0) iv = 0;
        const float f = v - static_cast<float>(iv);
        if (iv > n - 2) {
            i0 = n - 2, i1 = n - 1, w0 = -f, w1 = 1.0f + f;
        } else {
            i0 = iv, i1 = iv + 1, w0 = 1.0f - f, w1 = f;
        }
    };
    struct Case {
        uint16_t src_w, src_h, dst_w, dst_h, block;
        float cell_w, cell_h, div;
        uint16_t y_off, x_off;
    };
    const Case cases[] = {
        {16, 12, 32, 24, 60, 120.0f, 90.0f, 1.0f, 0, 0},   // the scene's 16 x 12 weights on a 1920x1080 grid
        {7, 9, 70, 30, 8, 20.0f, 10.0f, 1.0f, 3, 5},       // five destination rows per source row, two bands
        {33, 25, 10, 8, 64, 16.0f, 16.0f, 1.0f, 0, 0},     // down-sampling: source rows skipped
        {5, 6, 9, 11, 16, 10.0f, 10.0f, -1.0f, 200, 200},  // upwards from past the last row and column
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> src(static_cast<size_t>(k.src_w) * k.src_h);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = static_cast<uint8_t>((i * 37 + i / k.src_w * 11) % 256);
        std::vector<uint8_t> dst(static_cast<size_t>(k.dst_w) * k.dst_h);
        ResampleGrid<uint8_t>(src.data(), dst.data(), k.src_w, k.src_h, k.cell_w, k.cell_h, k.dst_w, k.dst_h,
                              k.block, k.block, k.div, k.div, k.y_off, k.x_off);
        for (int i = 0; i < k.dst_h; ++i) {
            for (int j = 0; j < k.dst_w; ++j) {
                const float x =
                    (static_cast<float>(k.block) * static_cast<float>(j) / k.div + k.x_off) / k.cell_w;
                const float y =
                    (static_cast<float>(k.block) * static_cast<float>(i) / k.div + k.y_off) / k.cell_h;
                int c0, c1, r0, r1;
                float cw0, cw1, rw0, rw1;
                lines(x, k.src_w, c0, c1, cw0, cw1);
                lines(y, k.src_h, r0, r1, rw0, rw1);
                auto s = [&](int r, int c) {
                    return static_cast<float>(src[static_cast<size_t>(r) * k.src_w + c]);
                };
                const float top = cw0 * s(r0, c0) + cw1 * s(r0, c1);
                const float bottom = cw0 * s(r1, c0) + cw1 * s(r1, c1);
                const uint8_t expected =
                    static_cast<uint8_t>(static_cast<int32_t>(rw0 * top + rw1 * bottom + 0.5f));
                ASSERT_EQ(dst[static_cast<size_t>(i) * k.dst_w + j], expected)
                    << k.src_w << "x" << k.src_h << " onto " << k.dst_w << "x" << k.dst_h << ", row " << i
                    << ", column " << j;
            }
        }
    }
}

TEST(ResampleGrid, TooSmallOrEmptyGridsLeaveTheDestination) {
    const uint8_t src[2] = {7, 9};
    uint8_t dst[4] = {3, 3, 3, 3};
    ResampleGrid<uint8_t>(src, dst, 2, 1, 10.0f, 10.0f, 2, 2, 10, 10, 1.0f, 1.0f, 0, 0);
    ResampleGrid<uint8_t>(src, dst, 1, 2, 10.0f, 10.0f, 2, 2, 10, 10, 1.0f, 1.0f, 0, 0);
    ResampleGrid<uint8_t>(src, dst, 2, 1, 10.0f, 10.0f, 0, 2, 10, 10, 1.0f, 1.0f, 0, 0);
    for (uint8_t v : dst) EXPECT_EQ(v, 3);
}

}  // namespace
