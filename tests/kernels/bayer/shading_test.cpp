// SPDX-License-Identifier: Apache-2.0
// Lens shading correction: geometry, precision, resampling, the resolution cache and the published slot.

#include "kernels/bayer/shading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/velmozel_impl.h"
#include "support/cmc_builder.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/records.h"

namespace {

using Shd = VelmoZelShadingCorrection;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------------------------------------
// Helpers, one table at a time.
// ---------------------------------------------------------------------------------------------------------

TEST(ShadingGeometry, FollowsOutputSize) {
    struct Case {
        unsigned short width, height;
        uint32_t table_width, table_height, block_width_log2, block_height_log2;
    };
    const Case cases[] = {
        {1920, 1080, 61, 35, 5, 5},    // 240 -> 121 -> 61; 135 -> 68 -> 35
        {4096, 3072, 65, 49, 6, 6},    // 512 -> 257 -> 129 -> 65; 384 -> 193 -> 97 -> 49
        {40, 30, 8, 8, 3, 3},          // tiny outputs: 8 x 8 cells of 8 pixels
        {0, 0, 8, 8, 3, 3},            //
        {584, 440, 73, 55, 3, 3},      // exactly the largest table at 8 pixels
        {592, 448, 38, 29, 4, 4},      // one cell more halves
        {65535, 65535, 73, 55, 7, 7},  // the cell size stops at 128 pixels and the table is cut
    };
    for (const Case& c : cases) {
        uint32_t enable = 0, tw = 0, th = 0, bw = 0, bh = 0;
        Shd::GetGridFromRes(c.width, c.height, &enable, &tw, &th, &bw, &bh);
        EXPECT_EQ(enable, 1u);
        EXPECT_EQ(tw, c.table_width) << c.width;
        EXPECT_EQ(th, c.table_height) << c.height;
        EXPECT_EQ(bw, c.block_width_log2) << c.width;
        EXPECT_EQ(bh, c.block_height_log2) << c.height;
    }
}

TEST(ShadingPrecision, LargestGainOfAllFourGridsPicksTheFormat) {
    struct Case {
        float largest;
        unsigned precision;
        int frac_bits;
    };
    const Case cases[] = {
        {4.0f, 0, 10},    {4.01f, 1, 9}, {8.0f, 1, 9},
        {8.5f, 2, 8},     {kNaN, 0, 10},  // NaN never counts as the largest gain
        {kInf, 2, 8},                     //
        {-100.0f, 0, 10},
    };
    for (const Case& c : cases) {
        const float low[2] = {1.0f, 2.0f};
        const float with_largest[2] = {1.5f, c.largest};
        unsigned precision = 99;
        EXPECT_EQ(Shd::CalcShadingPrec(2, 1, low, low, low, with_largest, &precision), c.frac_bits)
            << c.largest;
        EXPECT_EQ(precision, c.precision) << c.largest;
    }
}

TEST(ShadingGainCode, GainLessOneInFixedPointRoundedInDouble) {
    struct Case {
        float gain;
        unsigned short frac_bits;
        uint16_t code;
    };
    const Case cases[] = {
        {0.8f, 10, 0},
        {1.0f, 10, 0},
        {2.0f, 10, 1024},
        {2.0f, 8, 256},
        {3.5f, 9, 1280},
        {1.0f + 0.75f / 1024, 10, 1},  // 0.75 + 0.5 truncates to 1
        {1.0f + 0.25f / 1024, 10, 0},  // 0.25 + 0.5 truncates to 0
        {100.0f, 10, 65535},           // 99 x 1024 does not fit 16 bits: saturated
        {kNaN, 10, 0},                 // NaN is stored as unity gain
        {kInf, 8, 65535},
        {-kInf, 8, 0},
        {-3.0f, 10, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Shd::GainCode(c.gain, c.frac_bits), c.code) << c.gain;
}

TEST(ShadingResample, InterpolatesInsideAndExtrapolatesFromTheFractionalPartOnly) {
    // One source row 1, 2, 4 (twice, so the rows agree); the table samples it every half cell. Past the last
    // column the value restarts from the last cell at each whole position: 4.0, then 5.0 at +0.5, 4.0 again.
    const float src[6] = {1.0f, 2.0f, 4.0f, 1.0f, 2.0f, 4.0f};
    struct Case {
        float step_x, scale_x;
        unsigned short offset_x;
        std::array<uint16_t, 8> codes;
    };
    const Case cases[] = {
        {2.0f, 1.0f, 0, {0, 512, 1024, 2048, 3072, 4096, 3072, 4096}},
        {2.0f, 0.5f, 1, {512, 2048, 4096, 4096, 4096, 4096, 4096, 4096}},  // position (2c + 1) / 2
    };
    for (const Case& c : cases) {
        std::array<uint16_t, 8> dst{};
        Shd::ResampleGrid(src, dst.data(), 10, 3, 2, c.step_x, 1.0f, 8, 1, 1, 1, 1.0f, c.scale_x, 0,
                          c.offset_x);
        EXPECT_EQ(dst, c.codes) << c.scale_x;
    }
    // The same along the rows: three source rows 1, 2, 4, past the last row weighted -ty and 1 + ty.
    const float col[6] = {1.0f, 1.0f, 2.0f, 2.0f, 4.0f, 4.0f};
    std::array<uint16_t, 8> dst{};
    Shd::ResampleGrid(col, dst.data(), 10, 2, 3, 1.0f, 2.0f, 1, 8, 1, 1, 1.0f, 1.0f, 0, 0);
    EXPECT_EQ(dst, (std::array<uint16_t, 8>{0, 512, 1024, 2048, 3072, 4096, 3072, 4096}));
}

TEST(ShadingResample, SourceTooSmallToInterpolateWritesNothing) {
    const float src[2] = {2.0f, 2.0f};
    std::array<uint16_t, 64> dst;
    dst.fill(7);
    Shd::ResampleGrid(src, dst.data(), 10, 1, 2, 3.0f, 3.0f, 8, 8, 8, 8, 1.0f, 1.0f, 0, 0);
    Shd::ResampleGrid(src, dst.data(), 10, 2, 1, 3.0f, 3.0f, 8, 8, 8, 8, 1.0f, 1.0f, 0, 0);
    for (uint16_t v : dst) EXPECT_EQ(v, 7);
}

// The entry at table row r, column c as the resample defines it, one single-precision operation at a time.
uint16_t ReferenceEntry(const std::vector<float>& src, int w, int h, float step_x, float step_y, int block,
                        float scale, int offset_x, int offset_y, int frac_bits, int r, int c) {
    const float fy =
        (static_cast<float>(r) * static_cast<float>(block) / scale + static_cast<float>(offset_y)) / step_y;
    const float fx =
        (static_cast<float>(c) * static_cast<float>(block) / scale + static_cast<float>(offset_x)) / step_x;
    const int iy = static_cast<int>(fy);
    const int ix = static_cast<int>(fx);
    const float ty = fy - static_cast<float>(iy);
    const float tx = fx - static_cast<float>(ix);
    auto s = [&](int row, int col) { return src[static_cast<size_t>(row) * w + col]; };
    // A row at ix + tx: between two columns, or past the last one from the last two.
    auto row = [&](int y) {
        if (ix > w - 2) return (1.0f + tx) * s(y, w - 1) - tx * s(y, w - 2);
        return (1.0f - tx) * s(y, ix) + tx * s(y, ix + 1);
    };
    float v;
    if (iy > h - 2)
        v = -ty * row(h - 2) + (1.0f + ty) * row(h - 1);
    else if (ix > w - 2)
        v = (1.0f - ty) * row(iy) + ty * row(iy + 1);
    else
        v = (1.0f - tx) * (1.0f - ty) * s(iy, ix) + tx * (1.0f - ty) * s(iy, ix + 1) +
            (1.0f - tx) * ty * s(iy + 1, ix) + tx * ty * s(iy + 1, ix + 1);
    const float scaled = ((v > 1.0f ? v : 1.0f) - 1.0f) * std::ldexp(1.0f, frac_bits);
    const double code = static_cast<double>(scaled) + 0.5;
    return code >= 65535.0 ? 65535 : static_cast<uint16_t>(code);
}

// Every entry is the blend the resample defines for its position: at every table width up to past one band
// of columns, between source rows and columns and past the last ones, for gains below unity, beyond the
// largest code, NaN and infinite. (Most entries are computed several at a time; this holds each to the
// definition, in every vector form the processor runs.)
TEST(ShadingResample, EveryEntryIsTheDefinedBlendOfItsSource) {
    uint32_t state = 7;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const float specials[] = {kNaN, kInf, -kInf, 0.9f, 1.0f, 70.0f, 300.0f};
    struct Case {
        int src_w, src_h, height, block, offset_x, offset_y, frac_bits;
        float step_x, step_y, scale;
    };
    const Case cases[] = {
        {9, 7, 35, 32, 48, 216, 10, 252.0f, 252.0f, 1.0f},  // the example's 1920x1080 geometry
        {5, 4, 9, 16, 0, 0, 9, 40.0f, 50.0f, 1.0f},         // positions past the last column and row
        {17, 13, 20, 8, 3, 1, 8, 10.5f, 9.25f, 0.75f},      // down-scaled stream
        {2, 2, 8, 64, 0, 0, 10, 3000.0f, 3000.0f, 1.5f},    // one source cell for the whole table
    };
    for (const Case& k : cases) {
        std::vector<float> src(static_cast<size_t>(k.src_w) * k.src_h);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = i % 11 == 10 ? specials[next() % 7] : 0.5f + static_cast<float>(next() % 4000) / 1000.0f;
        for (int width = 1; width <= 80; ++width) {
            for (const VectorForm form : kVectorForms) {
                if (!ProcessorRuns(form)) continue;
                SCOPED_TRACE(::testing::Message() << k.src_w << "x" << k.src_h << " source, table width "
                                                  << width << ", vector form " << VectorFormName(form));
                std::vector<uint16_t> dst(static_cast<size_t>(width) * k.height, 0xBEEF);
                Shd::ResampleGrid(src.data(), dst.data(), static_cast<unsigned short>(k.frac_bits),
                                  static_cast<unsigned short>(k.src_w), static_cast<unsigned short>(k.src_h),
                                  k.step_x, k.step_y, static_cast<unsigned short>(width),
                                  static_cast<unsigned short>(k.height), static_cast<unsigned short>(k.block),
                                  static_cast<unsigned short>(k.block), k.scale, k.scale,
                                  static_cast<unsigned short>(k.offset_y),
                                  static_cast<unsigned short>(k.offset_x), form);
                int mismatches = 0;
                for (int r = 0; r < k.height; ++r) {
                    for (int c = 0; c < width; ++c) {
                        const uint16_t expected =
                            ReferenceEntry(src, k.src_w, k.src_h, k.step_x, k.step_y, k.block, k.scale,
                                           k.offset_x, k.offset_y, k.frac_bits, r, c);
                        if (dst[static_cast<size_t>(r) * width + c] != expected && ++mismatches <= 3)
                            ADD_FAILURE()
                                << "row " << r << ", column " << c << ": "
                                << dst[static_cast<size_t>(r) * width + c] << ", defined " << expected;
                    }
                }
            }
        }
    }
}

// Table entries that fall exactly on source entries take those entries' codes, as GainCode gives them: gains
// whose code lies exactly half-way between two integers, just below and above, at the top of the code range
// and beyond it, and below unity.
TEST(ShadingResample, EntriesOnSourceEntriesTakeTheirCodes) {
    std::vector<float> gains;
    for (const int frac_bits : {8, 9, 10}) {
        const float unit = std::ldexp(1.0f, frac_bits);
        for (const float code : {0.5f, 1.5f, 2.5f, 1023.5f, 4000.5f, 65533.5f, 65534.5f, 65535.0f}) {
            const float tie = 1.0f + code / unit;
            gains.push_back(tie);
            gains.push_back(std::nextafter(tie, 0.0f));
            gains.push_back(std::nextafter(tie, 1000.0f));
        }
    }
    for (const float g : {0.0f, 0.5f, 1.0f, 1.0000001f, 2.0f, 300.0f, 1e30f}) gains.push_back(g);
    // A source of 81 x 9 entries spaced as the table's 8-pixel cells: every entry of the 80 x 8 table lies on
    // a source entry and inside the source.
    std::vector<float> src(81 * 9, 1.0f);
    for (size_t i = 0; i < src.size(); ++i) src[i] = gains[i % gains.size()];
    for (const unsigned short frac_bits : {8, 9, 10}) {
        SCOPED_TRACE(frac_bits);
        std::vector<uint16_t> dst(80 * 8);
        Shd::ResampleGrid(src.data(), dst.data(), frac_bits, 81, 9, 8.0f, 8.0f, 80, 8, 8, 8, 1.0f, 1.0f, 0,
                          0);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 80; ++c)
                ASSERT_EQ(dst[r * 80 + c], Shd::GainCode(src[r * 81 + c], frac_bits))
                    << "gain " << src[r * 81 + c];
    }
}

TEST(ShadingDebugPrint, WritesBothGridsTabTerminated) {
    char dir_template[] = "/tmp/velmozel_lsc_XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    char old_dir[4096];
    ASSERT_NE(getcwd(old_dir, sizeof(old_dir)), nullptr);
    ASSERT_EQ(chdir(dir_template), 0);
    unsigned short input[4] = {1, 2, 3, 4};
    unsigned short target[3] = {5, 6, 7};
    debugPrintLSC(input, target, 2, 2, 16, 32, 3, 1, 8, 8, 0.5f, 1.25f);
    std::ifstream file("debugPrintGrid.txt");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(),
              "i_grid_width: 2\ti_grid_height: 2\ti_block_width: 16\ti_block_height: 32\tvScale: 0.5\t"
              "hScale: 1.25\tt_grid_width: 3\tt_grid_height: 1\tt_block_width: 8\tt_block_height: 8\n"
              "input grid: \n1\t2\t\n3\t4\t\ntarget grid: \n5\t6\t7\t\n");
    std::remove("debugPrintGrid.txt");
    ASSERT_EQ(chdir(old_dir), 0);
    rmdir(dir_template);
}

// ---------------------------------------------------------------------------------------------------------
// Through the engine.
// ---------------------------------------------------------------------------------------------------------

// An engine with characterisation data and a frame whose shading grids live in the fixture.
class ShadingEngine : public ::testing::Test {
  protected:
    using GainFn = std::function<float(int k, int x, int y)>;

    void SetUp() override {
        b.resolution = stream_resolution{0, 0, 1920, 1080, 1920, 1080, 0};
        b.frame_params = sensor_frame_params{0, 0, 1920, 1088, 1, 1, 1, 1, 0, 0};
        engine = std::make_unique<VelmoZelImpl>(&pipe, cmc.General(), nullptr, Frame(), 0, 0);
    }

    void SetGrids(uint16_t width, uint16_t height, const GainFn& gain, uint8_t update = 1) {
        for (int k = 0; k < 4; ++k) {
            grids[k].assign(static_cast<size_t>(width) * height, 0.0f);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) grids[k][static_cast<size_t>(y) * width + x] = gain(k, x, y);
            sp.grid[k] = grids[k].data();
        }
        sp.grid_width = width;
        sp.grid_height = height;
        sp.grid_update = update;
    }

    OrlaZelRuntimeParams Frame(bool with_grids = true) {
        OrlaZelRuntimeParams rt = b.Typical();
        rt.shading_params = with_grids ? &sp : nullptr;
        return rt;
    }

    const xo_css_m7_shd_kernel_config& Run(bool with_grids = true) {
        engine->Run(Frame(with_grids));
        EXPECT_NE(pipe.last().shd, nullptr);
        return *pipe.last().shd;
    }

    // Table t over the used table_width x table_height entries.
    static std::vector<uint16_t> Table(const xo_css_m7_shd_kernel_config& r, int t) {
        return std::vector<uint16_t>(r.tables[t], r.tables[t] + r.table_width * r.table_height);
    }

    // 61 x 35 codes equal to their index, channel k offset by k: gains 1 + (i + k) / 1024.
    static float IndexGain(int k, int x, int y) {
        return 1.0f + static_cast<float>(y * 61 + x + k) / 1024.0f;
    }

    RecordingPipe pipe;
    RuntimeBuilder b;
    CmcBuilder cmc;
    shading_params sp{};
    std::array<std::vector<float>, 4> grids;
    std::unique_ptr<VelmoZelImpl> engine;
};

// The table each channel's grid lands in: grid 0 at byte 8082, 1 at 52, 2 at 24142, 3 at 16112.
constexpr int kTableOfGrid[4] = {1, 0, 3, 2};

TEST_F(ShadingEngine, GridOfTheTableSizeAndSpacingIsCopiedEntryByEntry) {
    // 1920 x 1080 gives 61 x 35 cells of 32 pixels; a crop of 1920 x 1088 spaces 61 x 35 grid points 32
    // apart.
    SetGrids(61, 35, IndexGain);
    const xo_css_m7_shd_kernel_config& r = Run();
    EXPECT_EQ(r.enable, 1u);
    EXPECT_EQ(r.table_width, 61u);
    EXPECT_EQ(r.table_height, 35u);
    EXPECT_EQ(r.block_width_log2, 5u);
    EXPECT_EQ(r.block_height_log2, 5u);
    EXPECT_EQ(r.table_offset_x, 0);
    EXPECT_EQ(r.table_offset_y, 0);
    EXPECT_EQ(r.gain_precision, 0u);
    for (int k = 0; k < 4; ++k) {
        const std::vector<uint16_t> t = Table(r, kTableOfGrid[k]);
        for (size_t i = 0; i < t.size(); ++i) ASSERT_EQ(t[i], i + k) << "grid " << k << " entry " << i;
    }
}

TEST_F(ShadingEngine, BilinearFieldIsReproducedInsideAndRestartsPastTheLastCell) {
    // A 16 x 8 grid spaced 128 sensor pixels apart, a stream offset of (16, 8) and no down-scaling: table
    // cell (c, r) sits at grid position ((32c + 16) / 128, (32r + 8) / 128), up to (15.125, 8.5625).
    b.frame_params = sensor_frame_params{0, 0, 15 * 128, 7 * 128, 1, 1, 1, 1, 0, 0};
    b.resolution = stream_resolution{16, 8, 1920, 1080, 1920, 1080, 0};
    const auto field = [](float x, float y) { return 1.0f + x / 16 + y / 32 + x * y / 512; };
    SetGrids(16, 8, [&](int, int x, int y) { return field(static_cast<float>(x), static_cast<float>(y)); });
    const xo_css_m7_shd_kernel_config& r = Run();
    ASSERT_EQ(r.table_width, 61u);
    ASSERT_EQ(r.table_height, 35u);
    const std::vector<uint16_t> t = Table(r, 0);
    for (int row = 0; row < 35; ++row) {
        for (int c = 0; c < 61; ++c) {
            float fx = (32.0f * c + 16) / 128, fy = (32.0f * row + 8) / 128;
            // Past the last cell only the fractional part counts, measured from the last grid point.
            if (fx >= 15.0f) fx = 15.0f + (fx - std::floor(fx));
            if (fy >= 7.0f) fy = 7.0f + (fy - std::floor(fy));
            const double v = (static_cast<double>(field(fx, fy)) - 1.0) * 1024 + 0.5;
            ASSERT_EQ(t[static_cast<size_t>(row) * 61 + c], static_cast<uint16_t>(v)) << c << ", " << row;
        }
    }
}

TEST_F(ShadingEngine, UnchangedGridsAndResolutionKeepTheTables) {
    SetGrids(61, 35, IndexGain);
    const std::vector<uint16_t> first = Table(Run(), 0);
    SetGrids(
        61, 35, [](int, int, int) { return 2.0f; }, /*update=*/0);
    EXPECT_EQ(Table(Run(), 0), first);  // kept
    sp.grid_update = 1;
    EXPECT_EQ(Table(Run(), 0), std::vector<uint16_t>(61 * 35, 1024));  // recomputed
}

TEST_F(ShadingEngine, ChangedResolutionRecomputesWithoutGridUpdate) {
    SetGrids(61, 35, IndexGain);
    Run();
    SetGrids(
        61, 35, [](int, int, int) { return 2.0f; }, /*update=*/0);
    b.resolution.input_left = 4;
    EXPECT_EQ(Table(Run(), 0), std::vector<uint16_t>(61 * 35, 1024));
}

// Each of these clears or replaces the tables, so the next frame with grids computes them again even with an
// unchanged resolution and no grid update.
TEST_F(ShadingEngine, ResetFrameWithoutGridsAndOutsideCopyForgetTheResolution) {
    const std::vector<uint16_t> twos(61 * 35, 1024);
    const std::vector<std::function<void()>> interruptions = {
        [&] { engine->Reset(Frame()); },
        [&] { Run(/*with_grids=*/false); },
        [&] {  // the multi-pipe facade copying another pipe's record into this one, and saying so
            xo_css_m7_shd_kernel_config* r = pipe.last().shd;
            for (auto& table : r->tables) std::fill(std::begin(table), std::end(table), uint16_t{7});
            engine->OnMainConfigCopied();
        },
    };
    for (size_t i = 0; i < interruptions.size(); ++i) {
        SetGrids(61, 35, [](int, int, int) { return 2.0f; });
        Run();
        interruptions[i]();
        sp.grid_update = 0;
        const xo_css_m7_shd_kernel_config& r = Run();
        for (int t = 0; t < 4; ++t) EXPECT_EQ(Table(r, t), twos) << "interruption " << i << " table " << t;
    }
}

TEST_F(ShadingEngine, FrameWithoutGridsFallsBackOnUnityGainInAllFourTables) {
    SetGrids(61, 35, [](int, int, int) { return 6.0f; });
    EXPECT_EQ(Run().gain_precision, 1u);
    const xo_css_m7_shd_kernel_config& r = Run(/*with_grids=*/false);
    EXPECT_EQ(r.gain_precision, 0u);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(Table(r, t), std::vector<uint16_t>(61 * 35, 0)) << t;
    // A grid pointer missing while the grid has entries counts as no grids at all.
    SetGrids(61, 35, [](int, int, int) { return 6.0f; });
    sp.grid[2] = nullptr;
    for (int t = 0; t < 4; ++t) EXPECT_EQ(Table(Run(), t), std::vector<uint16_t>(61 * 35, 0)) << t;
}

TEST_F(ShadingEngine, SlotIsPublishedOnlyWithModuleDataAndSensorScaling) {
    CmcBuilder no_general;
    no_general.cmc.cmc_general = nullptr;
    struct Case {
        const char* name;
        const xo_cmc_t* cmc;
        std::function<void(OrlaZelRuntimeParams&, RuntimeBuilder&)> change;
        bool run_published;
        bool reset_published;
    };
    const Case cases[] = {
        {"complete", cmc.General(), [](OrlaZelRuntimeParams&, RuntimeBuilder&) {}, true, true},
        {"no cmc", nullptr, [](OrlaZelRuntimeParams&, RuntimeBuilder&) {}, false, true},
        {"no general data", &no_general.cmc, [](OrlaZelRuntimeParams&, RuntimeBuilder&) {}, false, true},
        {"no frame params", cmc.General(),
         [](OrlaZelRuntimeParams& rt, RuntimeBuilder&) { rt.frame_params = nullptr; }, false, false},
        {"h den 0", cmc.General(),
         [](OrlaZelRuntimeParams&, RuntimeBuilder& rb) { rb.frame_params.h_scaling_den = 0; }, false, false},
        {"v den 0", cmc.General(),
         [](OrlaZelRuntimeParams&, RuntimeBuilder& rb) { rb.frame_params.v_scaling_den = 0; }, false, false},
        {"no resolution", cmc.General(),
         [](OrlaZelRuntimeParams& rt, RuntimeBuilder&) { rt.resolution = nullptr; }, true, false},
    };
    SetGrids(61, 35, IndexGain);
    for (const Case& c : cases) {
        RecordingPipe p;
        RuntimeBuilder rb;
        OrlaZelRuntimeParams rt = rb.Typical();
        rt.shading_params = &sp;
        c.change(rt, rb);
        VelmoZelImpl e(&p, c.cmc, nullptr, rt, 0, 0);
        EXPECT_EQ(p.last().shd != nullptr, c.reset_published) << c.name;
        e.Run(rt);
        EXPECT_EQ(p.last().shd != nullptr, c.run_published) << c.name;
    }
}

TEST_F(ShadingEngine, ResetClearsTablesAndSetsGeometry) {
    SetGrids(61, 35, IndexGain);
    Run();
    b.resolution.output_width = 1900;
    b.resolution.output_padding = 20;  // the table covers the padding: 1920 columns
    engine->Reset(Frame());
    const xo_css_m7_shd_kernel_config& r = *pipe.last().shd;
    EXPECT_EQ(r.enable, 1u);
    EXPECT_EQ(r.gain_precision, 0u);
    EXPECT_EQ(r.table_width, 61u);
    EXPECT_EQ(r.block_width_log2, 5u);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(Table(r, t), std::vector<uint16_t>(61 * 35, 0));
}

// Unusable grids and sizes: nothing crashes (the sanitizer build checks every conversion) and every value
// stays in its range.
TEST_F(ShadingEngine, BadInputStaysInRange) {
    SetGrids(61, 35, [](int, int, int) { return 2.0f; });
    const std::vector<uint16_t> twos(61 * 35, 1024);
    ASSERT_EQ(Table(Run(), 0), twos);

    // Grids of 1 x 1, 0 x 0 (without arrays) and 1 x 5 cannot be resampled: the tables stay as they were.
    SetGrids(1, 1, [](int, int, int) { return 3.0f; });
    EXPECT_EQ(Table(Run(), 0), twos);
    SetGrids(0, 0, [](int, int, int) { return 3.0f; });
    for (auto& g : sp.grid) g = nullptr;
    EXPECT_EQ(Table(Run(), 0), twos);
    SetGrids(1, 5, [](int, int, int) { return 3.0f; });
    EXPECT_EQ(Table(Run(), 0), twos);

    struct Case {
        const char* name;
        uint16_t grid_width, grid_height;
        float gain;
        std::function<void(RuntimeBuilder&)> change;
        uint32_t precision;
        uint16_t code;  // of every entry
    };
    const Case cases[] = {
        {"grid larger than the table", 200, 150, 2.0f, [](RuntimeBuilder&) {}, 0, 1024},
        {"NaN gains", 16, 12, kNaN, [](RuntimeBuilder&) {}, 0, 0},
        {"negative gains", 16, 12, -2.0f, [](RuntimeBuilder&) {}, 0, 0},
        {"-inf gains", 16, 12, -kInf, [](RuntimeBuilder&) {}, 0, 0},
        {"zero input size", 16, 12, 2.0f,
         [](RuntimeBuilder& rb) { rb.resolution.input_width = rb.resolution.input_height = 0; }, 0, 1024},
        {"zero output size", 16, 12, 2.0f,
         [](RuntimeBuilder& rb) { rb.resolution.output_width = rb.resolution.output_height = 0; }, 0, 1024},
        {"zero crop", 16, 12, 2.0f,
         [](RuntimeBuilder& rb) { rb.frame_params.cropped_width = rb.frame_params.cropped_height = 0; }, 0,
         1024},
        {"zero scaling numerators", 16, 12, 2.0f,
         [](RuntimeBuilder& rb) { rb.frame_params.h_scaling_num = rb.frame_params.v_scaling_num = 0; }, 0,
         1024},
    };
    for (const Case& c : cases) {
        RuntimeBuilder saved = b;
        c.change(b);
        SetGrids(c.grid_width, c.grid_height, [&](int, int, int) { return c.gain; });
        const xo_css_m7_shd_kernel_config& r = Run();
        EXPECT_EQ(r.gain_precision, c.precision) << c.name;
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(Table(r, t), std::vector<uint16_t>(r.table_width * r.table_height, c.code))
                << c.name << " table " << t;
        b = saved;
    }

    // Infinite gains take the 8-bit format; interpolating them gives infinite or NaN values, stored as the
    // largest code or as unity.
    SetGrids(16, 12, [](int, int x, int) { return x == 3 ? kInf : 2.0f; });
    const xo_css_m7_shd_kernel_config& r = Run();
    EXPECT_EQ(r.gain_precision, 2u);
    for (uint16_t v : Table(r, 0)) EXPECT_TRUE(v == 0 || v == 256 || v == 65535) << v;
}

}  // namespace
