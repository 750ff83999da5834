// SPDX-License-Identifier: Apache-2.0
#include "engine/grid_planning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One statistics grid: blocks across, blocks down, exponents, start.
struct Grid {
    int cells_w, cells_h, bw_log2, bh_log2, x, y;
    bool operator==(const Grid& o) const {
        return cells_w == o.cells_w && cells_h == o.cells_h && bw_log2 == o.bw_log2 && bh_log2 == o.bh_log2 &&
               x == o.x && y == o.y;
    }
};

std::ostream& operator<<(std::ostream& os, const Grid& g) {
    return os << "(" << g.cells_w << ", " << g.cells_h << ", " << g.bw_log2 << ", " << g.bh_log2 << ", "
              << g.x << ", " << g.y << ")";
}

// Every out-parameter starts at this value so untouched outputs are visible.
constexpr uint16_t kUntouched = 0xBEEF;
constexpr Grid kUntouchedGrid{kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};

struct Plan {
    bool af_awb_ok = false, fr_ok = false, ae_ok = false;
    Grid af = kUntouchedGrid, awb = kUntouchedGrid, fr = kUntouchedGrid, ae = kUntouchedGrid;
};

// The three planner calls the engine makes per frame, with its arguments.
Plan PlanAsEngine(const stream_resolution* res, const xo_rectangle* focus = nullptr) {
    OrlaZelRuntimeParams rt{};
    rt.resolution = res;
    rt.focus_rect = focus;
    Plan p;
    uint16_t a[12];
    for (auto& v : a) v = kUntouched;
    p.af_awb_ok = CalcAfRbgGridFromRes_AF_WA(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                                             a[10], a[11]);
    p.af = {a[0], a[1], a[2], a[3], a[8], a[9]};
    p.awb = {a[4], a[5], a[6], a[7], a[10], a[11]};
    uint16_t f[6];
    for (auto& v : f) v = kUntouched;
    p.fr_ok =
        CalcGridFromResolution(rt, 10, 2, 16, 32, 16, 24, 3, 7, 3, 7, f[0], f[1], f[2], f[3], f[4], f[5]);
    p.fr = {f[0], f[1], f[2], f[3], f[4], f[5]};
    uint16_t e[6];
    for (auto& v : e) v = kUntouched;
    p.ae_ok =
        CalcGridFromResolution(rt, 0, 0, 16, 32, 16, 24, 3, 7, 3, 7, e[0], e[1], e[2], e[3], e[4], e[5]);
    p.ae = {e[0], e[1], e[2], e[3], e[4], e[5]};
    return p;
}

stream_resolution Resolution(uint16_t w, uint16_t h) {
    stream_resolution r{};
    r.output_width = w;
    r.output_height = h;
    return r;
}

// ---------------------------------------------------------------------------------------------------------
// The engine's three plans for representative resolutions.
// ---------------------------------------------------------------------------------------------------------

struct EngineCase {
    const char* name;
    uint16_t w, h;
    bool has_focus;
    xo_rectangle focus;
    Grid af, awb, fr, ae;
};

const EngineCase kEngineCases[] = {
    {"1920x1080",
     1920,
     1080,
     false,
     {},
     {29, 16, 6, 6, 32, 28},
     {59, 33, 5, 5, 10, 2},
     {29, 16, 6, 6, 10, 2},
     {29, 16, 6, 6, 0, 0}},
    {"640x480",
     640,
     480,
     false,
     {},
     {19, 24, 5, 4, 16, 48},
     {38, 29, 4, 4, 10, 2},
     {19, 24, 5, 4, 10, 2},
     {19, 24, 5, 4, 0, 0}},
    {"4096x3072",
     4096,
     3072,
     false,
     {},
     {32, 24, 6, 6, 1024, 768},
     {63, 47, 6, 6, 10, 2},
     {31, 23, 7, 7, 10, 2},
     {31, 23, 7, 7, 0, 0}},
    // A rectangle near the top-left corner pushes the AF grid against the AWB area's corner.
    {"4096x3072 touch corner",
     4096,
     3072,
     true,
     {0, 0, 1000, 1000},
     {32, 24, 6, 6, 10, 2},
     {63, 47, 6, 6, 10, 2},
     {31, 23, 7, 7, 10, 2},
     {31, 23, 7, 7, 0, 0}},
    // A rectangle near the centre keeps the centred grid.
    {"4096x3072 touch centre",
     4096,
     3072,
     true,
     {4000, 4000, 4200, 4200},
     {32, 24, 6, 6, 1024, 768},
     {63, 47, 6, 6, 10, 2},
     {31, 23, 7, 7, 10, 2},
     {31, 23, 7, 7, 0, 0}},
    // An inverted rectangle is placed by the same arithmetic as its mirror image.
    {"4096x3072 touch inverted",
     4096,
     3072,
     true,
     {1000, 1000, 0, 0},
     {32, 24, 6, 6, 10, 2},
     {63, 47, 6, 6, 10, 2},
     {31, 23, 7, 7, 10, 2},
     {31, 23, 7, 7, 0, 0}},
    // Near the bottom-right corner the grid is pushed against the far edges of the AWB area:
    // x = (4032 + 10 - 2048) & ~1, y = (3008 + 2 - 1536) & ~1.
    {"4096x3072 touch far corner",
     4096,
     3072,
     true,
     {8000, 8000, 8191, 8191},
     {32, 24, 6, 6, 1994, 1474},
     {63, 47, 6, 6, 10, 2},
     {31, 23, 7, 7, 10, 2},
     {31, 23, 7, 7, 0, 0}},
    {"100x100",
     100,
     100,
     false,
     {},
     {16, 16, 3, 3, 10, 2},
     {16, 16, 3, 3, 10, 2},
     {16, 16, 3, 3, 10, 2},
     {16, 16, 3, 3, 0, 0}},
    // AF and AWB cover the same area here, so a focus rectangle changes nothing.
    {"100x100 touch",
     100,
     100,
     true,
     {8191, 8191, 8191, 8191},
     {16, 16, 3, 3, 10, 2},
     {16, 16, 3, 3, 10, 2},
     {16, 16, 3, 3, 10, 2},
     {16, 16, 3, 3, 0, 0}},
    {"5200x3900",
     5200,
     3900,
     false,
     {},
     {32, 24, 6, 6, 1576, 1182},
     {80, 60, 6, 6, 10, 2},
     {32, 24, 7, 7, 10, 2},
     {32, 24, 7, 7, 0, 0}},
    // Largest frame: fixed AF and AWB grids, AF centred.
    {"65535x65535",
     65535,
     65535,
     false,
     {},
     {32, 24, 6, 6, 31742, 31998},
     {80, 60, 6, 6, 10, 2},
     {32, 24, 7, 7, 10, 2},
     {32, 24, 7, 7, 0, 0}},
    // Smallest frame: the grids cannot fit; starts keep their lower bounds.
    {"1x1",
     1,
     1,
     false,
     {},
     {16, 16, 3, 3, 10, 2},
     {16, 16, 3, 3, 10, 2},
     {16, 16, 3, 3, 10, 2},
     {16, 16, 3, 3, 0, 0}},
};

void PrintTo(const EngineCase& c, std::ostream* os) {
    *os << c.name;
}

class EnginePlan : public ::testing::TestWithParam<EngineCase> {};

TEST_P(EnginePlan, GivesTheGridsOfTheFrame) {
    const EngineCase& c = GetParam();
    const stream_resolution res = Resolution(c.w, c.h);
    const Plan p = PlanAsEngine(&res, c.has_focus ? &c.focus : nullptr);
    ASSERT_TRUE(p.af_awb_ok);
    ASSERT_TRUE(p.fr_ok);
    ASSERT_TRUE(p.ae_ok);
    EXPECT_EQ(p.af, c.af);
    EXPECT_EQ(p.awb, c.awb);
    EXPECT_EQ(p.fr, c.fr);
    EXPECT_EQ(p.ae, c.ae);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, EnginePlan, ::testing::ValuesIn(kEngineCases),
                         [](const ::testing::TestParamInfo<EngineCase>& info) {
                             std::string s = info.param.name;
                             for (char& ch : s)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

TEST(GridPlanning, WithoutAUsableResolutionEveryPlannerFailsAndWritesNothing) {
    const stream_resolution zero_w = Resolution(0, 1080);
    const stream_resolution zero_h = Resolution(1920, 0);
    for (const stream_resolution* res : {static_cast<const stream_resolution*>(nullptr), &zero_w, &zero_h}) {
        const Plan p = PlanAsEngine(res);
        EXPECT_FALSE(p.af_awb_ok);
        EXPECT_FALSE(p.fr_ok);
        EXPECT_FALSE(p.ae_ok);
        EXPECT_EQ(p.af, kUntouchedGrid);
        EXPECT_EQ(p.awb, kUntouchedGrid);
        EXPECT_EQ(p.fr, kUntouchedGrid);
        EXPECT_EQ(p.ae, kUntouchedGrid);

        OrlaZelRuntimeParams rt{};
        rt.resolution = res;
        uint16_t a[12];
        for (auto& v : a) v = kUntouched;
        EXPECT_FALSE(CalcAfRbgGridFromResolution(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                                                 a[9], a[10], a[11]));
        for (auto v : a) EXPECT_EQ(v, kUntouched);
    }
}

// Focus rectangles far outside 0..8191, inverted or degenerate, on frames of every size: the AF start stays
// within [10, max(10, W / 2)] x [2, max(2, H / 2)] and the other grids do not move.
TEST(GridPlanning, AnyFocusRectangleKeepsTheAfStartInsideItsBounds) {
    const std::vector<xo_rectangle> rects = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {-8191, -8191, -1, -1},
        {9000, 9000, 20000, 20000},
        {4096, 4096, 4096, 4096},
        {8191, 0, 0, 8191},
    };
    const std::vector<stream_resolution> sizes = {Resolution(1, 1),         Resolution(149, 133),
                                                  Resolution(1920, 1080),   Resolution(4096, 3072),
                                                  Resolution(65535, 65535), Resolution(65535, 1)};
    for (const stream_resolution& res : sizes) {
        const Plan plain = PlanAsEngine(&res);
        for (const xo_rectangle& rect : rects) {
            const Plan p = PlanAsEngine(&res, &rect);
            ASSERT_TRUE(p.af_awb_ok);
            EXPECT_GE(p.af.x, 10);
            EXPECT_LE(p.af.x, std::max(10, res.output_width / 2));
            EXPECT_GE(p.af.y, 2);
            EXPECT_LE(p.af.y, std::max(2, res.output_height / 2));
            EXPECT_EQ(p.af.cells_w, plain.af.cells_w);
            EXPECT_EQ(p.af.cells_h, plain.af.cells_h);
            EXPECT_EQ(p.awb, plain.awb);
        }
    }
}

// A focus rectangle at the far corner pushes the AF grid's start past the middle of the frame; it is kept at
// the even start just below half the frame, whether half the frame is odd or even.
TEST(GridPlanning, AfStartPushedPastTheMiddleIsKeptJustBelowIt) {
    struct Case {
        uint16_t w, h;
        int x, y;
    };
    const Case cases[] = {
        {5142, 3846, 2570, 1922},  // halves 2571 and 1923: odd
        {5144, 3848, 2570, 1922},  // halves 2572 and 1924: even
    };
    const xo_rectangle corner{8191, 8191, 8191, 8191};
    for (const Case& c : cases) {
        const stream_resolution res = Resolution(c.w, c.h);
        const Plan p = PlanAsEngine(&res, &corner);
        ASSERT_TRUE(p.af_awb_ok);
        EXPECT_EQ(p.af.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.af.y, c.y) << c.w << "x" << c.h;
    }
}

// The alternative planner derives the AWB grid from a provisional AF grid and centres the workaround AF grid.
TEST(GridPlanning, AlternativePlannerDerivesAwbFromTheProvisionalAfGrid) {
    struct Case {
        uint16_t w, h;
        Grid af, awb;
    };
    const Case cases[] = {
        {1920, 1080, {29, 16, 6, 6, 32, 28}, {58, 32, 5, 5, 10, 2}},
        {4096, 3072, {32, 24, 6, 6, 1024, 768}, {62, 46, 6, 6, 10, 2}},
        {5200, 3900, {32, 24, 6, 6, 1576, 1182}, {63, 47, 6, 6, 10, 2}},
        {640, 480, {19, 24, 5, 4, 16, 48}, {76, 48, 3, 3, 10, 2}},
        // The 128-pixel AF grid is wider than the frame: its start is the frame's edge, not a wrapped value.
        {100, 100, {16, 16, 3, 3, 0, 0}, {16, 16, 3, 3, 10, 2}},
    };
    for (const Case& c : cases) {
        const stream_resolution res = Resolution(c.w, c.h);
        OrlaZelRuntimeParams rt{};
        rt.resolution = &res;
        uint16_t a[12];
        ASSERT_TRUE(CalcAfRbgGridFromResolution(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                                                a[9], a[10], a[11]));
        EXPECT_EQ(Grid({a[0], a[1], a[2], a[3], a[8], a[9]}), c.af) << c.w << "x" << c.h;
        EXPECT_EQ(Grid({a[4], a[5], a[6], a[7], a[10], a[11]}), c.awb) << c.w << "x" << c.h;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Helpers.
// ---------------------------------------------------------------------------------------------------------

struct Fit {
    int cells, log2;
    bool operator==(const Fit& o) const { return cells == o.cells && log2 == o.log2; }
};
std::ostream& operator<<(std::ostream& os, const Fit& f) {
    return os << "(" << f.cells << ", " << f.log2 << ")";
}

TEST(GridPlanning, OneAxisFitting) {
    struct Case {
        int length, min_cells, max_cells, min_log2, max_log2;
        Fit expected;
    };
    const Case cases[] = {
        {1899, 16, 32, 3, 7, {29, 6}},
        {475, 16, 24, 3, 7, {24, 4}},  // halves to 16-pixel blocks, then 29 > 24 but 14 < 16: capped at 24
        {79, 16, 32, 3, 7, {16, 3}},   // shorter than the smallest grid
        {-20, 16, 32, 3, 7, {16, 3}},
        {5179, 16, 32, 3, 7, {32, 7}},    // longer than the largest grid
        {4096, 16, 32, 3, 7, {32, 7}},    // exactly the largest grid
        {128, 16, 32, 3, 7, {16, 3}},     // exactly the smallest grid
        {1000, 16, 0, 3, 7, {0, 7}},      // no cells allowed: the longest-grid rule
        {0, 0, 0, 0, 0, {0, 0}},          // nothing to divide by: the largest block
        {1000, 16, 32, -4, 40, {31, 5}},  // exponents beyond 0..30 are limited when blocks are formed
    };
    for (const Case& c : cases) {
        Fit f{-99, -99};
        CalculateGrid1D(c.length, c.min_cells, c.max_cells, c.min_log2, c.max_log2, f.cells, f.log2);
        EXPECT_EQ(f, c.expected) << "length " << c.length;
    }
}

TEST(GridPlanning, OneAxisFittingFromAStartBlock) {
    struct Case {
        int length, min_cells, max_cells, min_log2, max_log2, start_log2;
        Fit expected;
    };
    const Case cases[] = {
        {1899, 16, 32, 3, 7, 6, {29, 6}},
        {1899, 16, 32, 3, 7, 0, {29, 6}},  // start below the minimum block
        {1899, 16, 32, 3, 7, 9, {29, 6}},  // start above the maximum block: halves back
        {1075, 16, 24, 3, 7, 6, {16, 6}},
        // Lengths below the minimum cell count halve down to one-pixel blocks and stop there.
        {5, 16, 32, 3, 7, 3, {5, 3}},
        {0, 16, 32, 3, 7, 3, {0, 3}},
        {-100, 16, 32, 3, 7, 7, {-100, 3}},
        {INT_MAX, 16, 32, 3, 7, 7, {31, 7}},
        // Limits below zero: doubling ends once no block can shrink the count further.
        {100, -5, -1, 0, 3, 0, {-1, 3}},
    };
    for (const Case& c : cases) {
        Fit f{-99, -99};
        CalculateGrid1D(c.length, c.min_cells, c.max_cells, c.min_log2, c.max_log2, c.start_log2, f.cells,
                        f.log2);
        EXPECT_EQ(f, c.expected) << "length " << c.length << " start " << c.start_log2;
    }
}

TEST(GridPlanning, EstimatedFitting) {
    struct Case {
        int length, divisor, max_cells;
        Fit expected;
    };
    const Case cases[] = {
        {1899, 60, 80, {59, 5}},
        {1075, 40, 60, {33, 5}},
        {619, 60, 80, {38, 4}},
        {475, 40, 60, {29, 4}},
        {128, 60, 32, {16, 3}},
        {128, 40, 24, {16, 3}},
        {5118, 60, 80, {79, 6}},
        {3838, 40, 60, {59, 6}},
        // The quotient is formed in single precision: 910 / 40 = 22.75 rounds up to 32-pixel blocks.
        {910, 40, 60, {28, 5}},
        {475, 40, 24, {24, 4}},  // 29 > 24 and 475 / 32 < 16: capped at 24 with 16-pixel blocks
        // Lengths of 0 or less start from 16-pixel blocks and never halve a block to zero.
        {0, 60, 32, {0, 3}},
        {-20, 40, 24, {-20, 3}},
    };
    for (const Case& c : cases) {
        Fit f{-99, -99};
        EstimateGrid1D(c.length, c.divisor, c.max_cells, f.cells, f.log2);
        EXPECT_EQ(f, c.expected) << "length " << c.length;
    }
}

TEST(GridPlanning, AfWorkaroundGrid) {
    struct Case {
        int w, h;
        Grid expected;  // x and y unused
    };
    const Case cases[] = {
        {1899, 1075, {29, 16, 6, 6, 0, 0}}, {619, 475, {19, 24, 5, 4, 0, 0}},
        {4075, 3067, {32, 24, 6, 6, 0, 0}},  // both large: 64-pixel blocks, cells capped
        {1024, 1024, {16, 16, 6, 6, 0, 0}},  // both 1024 or more: re-fitted on 64-pixel blocks
        {100, 5000, {16, 24, 3, 6, 0, 0}},  {2047, 200, {32, 24, 6, 3, 0, 0}},
        {127, 127, {16, 16, 3, 3, 0, 0}},   {INT_MIN, INT_MAX, {16, 24, 3, 6, 0, 0}},
    };
    for (const Case& c : cases) {
        Grid g{-1, -1, -1, -1, 0, 0};
        WA_HW_AF_Grid_BUG(c.w, c.h, g.cells_w, g.cells_h, g.bw_log2, g.bh_log2);
        EXPECT_EQ(g, c.expected) << c.w << "x" << c.h;
    }
}

TEST(GridPlanning, TouchPlacementInPixels) {
    // Grid A: 63 x 47 blocks of 64 (4032 x 3008) from (10, 2); grid B: 32 x 24 blocks of 64 (2048 x 1536).
    struct Case {
        const char* what;
        bool has_rect;
        xo_rectangle rect;
        int b_cells_w;
        int x, y;
    };
    const Case cases[] = {
        {"near the origin: pushed to the offsets", true, {0, 0, 100, 100}, 32, 10, 2},
        {"near the far corner: pushed against the far edges", true, {4000, 2900, 4030, 3000}, 32, 1994, 1474},
        {"centred grid stays inside: unchanged", true, {2000, 1500, 2100, 1600}, 32, 777, 555},
        // B centred on the rectangle starts exactly at A's start: inside, unchanged; ends exactly at A's
        // far edges: outside, placed there.
        {"starting exactly at the offsets: unchanged", true, {1034, 770, 1034, 770}, 32, 777, 555},
        {"ending exactly at the far edges: placed there", true, {3018, 2242, 3018, 2242}, 32, 1994, 1474},
        {"same area: unchanged", true, {0, 0, 100, 100}, 63, 777, 555},
        {"no rectangle: unchanged", false, {}, 32, 777, 555},
        {"extreme rectangle: bounded", true, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}, 32, 10, 2},
        {"extreme rectangle far side", true, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, 32, 1994, 1474},
    };
    for (const Case& c : cases) {
        int x = 777, y = 555;
        int b_w = c.b_cells_w, b_h = c.b_cells_w == 63 ? 47 : 24, b_bw = 6, b_bh = 6;
        WA_touch2focus(c.has_rect ? &c.rect : nullptr, 63, 47, 6, 6, 10, 2, x, y, b_w, b_h, b_bw, b_bh);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
        EXPECT_EQ(b_w, c.b_cells_w) << c.what;
    }
}

TEST(GridPlanning, RecommendedBlockSize) {
    EXPECT_EQ(CalcRecomendedBlockSize(1899, 32, 7, 3), 6);    // 59.3 -> 5.89 + 0.5
    EXPECT_EQ(CalcRecomendedBlockSize(1448, 32, 7, 3), 5);    // 45.25 -> 5.4999 + 0.5 truncates to 5
    EXPECT_EQ(CalcRecomendedBlockSize(1449, 32, 7, 3), 6);    // 45.28 -> just above the midpoint
    EXPECT_EQ(CalcRecomendedBlockSize(100, 32, 7, 3), 3);     // raised to the minimum
    EXPECT_EQ(CalcRecomendedBlockSize(100000, 10, 7, 3), 7);  // capped at the maximum
    EXPECT_EQ(CalcRecomendedBlockSize(100, 0, 7, 3), 7);      // no cells: largest block
    EXPECT_EQ(CalcRecomendedBlockSize(100, -4, 7, 3), 7);
    EXPECT_EQ(CalcRecomendedBlockSize(0, 32, 7, 3), 3);  // nothing to cover: smallest block
    EXPECT_EQ(CalcRecomendedBlockSize(INT_MIN, 1, 7, 3), 3);
    EXPECT_EQ(CalcRecomendedBlockSize(INT_MAX, 1, 40, 3), 31);  // 2^31 by the engine's logarithm
}

TEST(GridPlanning, RectangleConversion) {
    struct Case {
        xo_rectangle in;
        int width, height, x_off, y_off;
        xo_rectangle expected;
    };
    const Case cases[] = {
        {{0, 0, 8191, 8191}, 1920, 1080, 10, 2, {10, 2, 1930, 1082}},
        {{4000, 4000, 4200, 4200}, 4032, 3008, 0, 0, {1968, 1468, 2067, 1542}},
        {{-8191, 8191, 16382, -1}, 100, 100, 0, 0, {-100, 100, 200, 0}},
        // Results beyond the 32-bit range saturate.
        {{INT_MAX, INT_MIN, INT_MIN, INT_MAX},
         65535,
         65535,
         INT_MAX,
         INT_MIN,
         {INT_MAX, INT_MIN, INT_MIN, INT_MAX}},
    };
    for (const Case& c : cases) {
        xo_rectangle out{-1, -1, -1, -1};
        ConvertIArect2IspRect(&c.in, c.width, c.height, c.x_off, c.y_off, out);
        EXPECT_EQ(out.left, c.expected.left);
        EXPECT_EQ(out.top, c.expected.top);
        EXPECT_EQ(out.right, c.expected.right);
        EXPECT_EQ(out.bottom, c.expected.bottom);
    }
    xo_rectangle out{1, 2, 3, 4};
    ConvertIArect2IspRect(nullptr, 1920, 1080, 0, 0, out);
    EXPECT_EQ(out.left, 1);
    EXPECT_EQ(out.bottom, 4);
}

// Offsets and limits far outside the engine's arguments: lengths saturate, no plan divides by zero.
TEST(GridPlanning, GeneralPlannerWithExtremeArguments) {
    const stream_resolution res = Resolution(65535, 65535);
    OrlaZelRuntimeParams rt{};
    rt.resolution = &res;
    uint16_t g[6];
    ASSERT_TRUE(CalcGridFromResolution(rt, INT_MIN, INT_MAX, 16, 32, 16, 24, 3, 7, 3, 7, g[0], g[1], g[2],
                                       g[3], g[4], g[5]));
    EXPECT_EQ(Grid({g[0], g[1], g[2], g[3], 0, 0}), Grid({32, 16, 7, 3, 0, 0}));
    ASSERT_TRUE(CalcGridFromResolution(rt, 0, 0, 0, 0, -5, -1, INT_MIN, INT_MAX, INT_MAX, INT_MIN, g[0], g[1],
                                       g[2], g[3], g[4], g[5]));
}

}  // namespace
