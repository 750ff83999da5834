// SPDX-License-Identifier: Apache-2.0
// Defect pixel correction: the static defect tables, their limits, the neighbour classification against a
// plain byte-map build, and the block in the engine.

#include "kernels/bayer/dpc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "support/block_tuning.h"
#include "support/recording_pipe.h"

namespace {

// One image window and the sensor's defect list that covers it: exactly y0 + height rows of `per_row` values,
// so that a read past the rows the caller must provide is caught by the address sanitizer.
struct DefectFrame {
    stream_resolution res{};
    sensor_frame_params fp{};
    static_defects sd{};
    std::vector<int16_t> positions;
    std::vector<int> used;  // values filled per sensor row

    DefectFrame(const DefectFrame&) = delete;
    DefectFrame(DefectFrame&&) = default;  // the moved vector keeps its storage, so sd.positions stays valid
    DefectFrame(int width, int height, int per_row = 8, int x0 = 0, int y0 = 0) {
        res.input_left = static_cast<uint16_t>(x0 / 2);
        res.input_top = static_cast<uint16_t>(y0 / 2);
        res.input_width = static_cast<uint16_t>(width);
        res.input_height = static_cast<uint16_t>(height);
        res.output_width = res.input_width;
        res.output_height = res.input_height;
        fp.crop_offset_x = static_cast<uint16_t>(x0 - x0 / 2);
        fp.crop_offset_y = static_cast<uint16_t>(y0 - y0 / 2);
        fp.h_scaling_num = fp.h_scaling_den = fp.v_scaling_num = fp.v_scaling_den = 1;
        const int rows = y0 + height;
        positions.assign(static_cast<size_t>(rows) * static_cast<size_t>(per_row > 0 ? per_row : 0), 0);
        used.assign(static_cast<size_t>(rows), 0);
        sd.positions = positions.data();
        sd.max_per_row = per_row;
        sd.changed = 1;
    }
    int X0() const { return fp.crop_offset_x + res.input_left; }
    int Y0() const { return fp.crop_offset_y + res.input_top; }

    // Appends a raw value (1-based sensor column, 0 ends the row) to sensor row `row`.
    void Value(int row, int value) {
        int& n = used[static_cast<size_t>(row)];
        positions[static_cast<size_t>(row) * static_cast<size_t>(sd.max_per_row) + static_cast<size_t>(n)] =
            static_cast<int16_t>(value);
        ++n;
    }
    // A defect at image position (x, y).
    void Defect(int x, int y) { Value(Y0() + y, X0() + x + 1); }

    OrlaZelRuntimeParams Rt() {
        OrlaZelRuntimeParams rt{};
        rt.resolution = &res;
        rt.frame_params = &fp;
        rt.static_defects = &sd;
        return rt;
    }
};

struct Entry {
    unsigned pattern, all_bad, far_nghbr, x, row_delta, high;
    bool operator==(const Entry& o) const {
        return pattern == o.pattern && all_bad == o.all_bad && far_nghbr == o.far_nghbr && x == o.x &&
               row_delta == o.row_delta && high == o.high;
    }
};

uint32_t Word(const dpc_public_lut_elem& e) {
    uint32_t w;
    std::memcpy(&w, &e, sizeof(w));
    return w;
}

Entry Decode(const dpc_public_lut_elem& e) {
    const uint32_t w = Word(e);
    return Entry{w & 31u, (w >> 5) & 1u, (w >> 6) & 1u, (w >> 7) & 8191u, (w >> 20) & 15u, w >> 24};
}

// The record on the heap, at its exact size, so that a write past its end is caught by the sanitizer.
std::unique_ptr<xo_css_m7_dpc_kernel_config> Build(DefectFrame& f) {
    auto cfg = std::make_unique<xo_css_m7_dpc_kernel_config>();
    std::memset(static_cast<void*>(cfg.get()), 0xAB, sizeof(*cfg));
    VelmoZelDPC::SetSCDPCtable(f.Rt(), *cfg);
    return cfg;
}

constexpr Entry kFiller{0, 1, 0, 15, 15, 0};

// ---------------------------------------------------------------------------------------------------------
// Window mapping, row encoding and neighbour classification: the worked examples.
// ---------------------------------------------------------------------------------------------------------

TEST(DpcTables, WindowTakesColumnsStrictlyInsideIt) {
    DefectFrame f(100, 4);
    f.Value(0, 1);    // image column 0
    f.Value(0, 100);  // one past the last column the window takes
    f.Value(0, -5);
    f.Value(0, 50);  // image column 49
    auto cfg = Build(f);
    ASSERT_EQ(cfg->dpc_num_of_dp_gr, 2u);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[0]).x, 0u);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[1]).x, 49u);
    EXPECT_EQ(cfg->dpc_num_of_dp_bg, 0u);
}

TEST(DpcTables, WindowOffsetsShiftColumnsAndRows) {
    DefectFrame f(20, 6, 4, /*x0=*/7, /*y0=*/5);
    f.Value(5 + 2, 7 + 3 + 1);  // image (3, 2)
    f.Value(5 + 3, 7);          // left of the window
    f.Value(5 + 3, 7 + 20);     // image column 19: never listed
    f.Value(4, 7 + 5);          // sensor row above the window
    auto cfg = Build(f);
    ASSERT_EQ(cfg->dpc_num_of_dp_gr, 1u);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[0]).x, 3u);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[0]).row_delta, 1u);
    EXPECT_EQ(cfg->dpc_num_of_dp_bg, 0u);
}

TEST(DpcTables, DistantRowsOfOneParityNeedFillers) {
    DefectFrame f(64, 48);
    f.Defect(20, 0);
    f.Defect(20, 40);  // half-row 20: one filler of 15, then 5
    f.Defect(30, 1);   // odd row, own table, half-row 0
    auto cfg = Build(f);
    ASSERT_EQ(cfg->dpc_num_of_dp_gr, 3u);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[0]).row_delta, 0u);
    EXPECT_EQ(Word(cfg->dpc_lut_gr_elems[1]), VelmoZelDPC::kFillerEntry);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[1]), kFiller);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[2]).row_delta, 5u);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[2]).x, 20u);
    ASSERT_EQ(cfg->dpc_num_of_dp_bg, 1u);
    EXPECT_EQ(Decode(cfg->dpc_lut_bg_elems[0]).row_delta, 0u);
}

TEST(DpcTables, NeighbourClassification) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> defects;  // image (x, y); the last one is checked
        Entry expected;                            // x and row_delta not checked
    };
    const int w = 40;
    const std::vector<Case> cases = {
        {"row above the image counts as defective", {{10, 1}}, {16 + 8 + 4, 0, 0, 0, 0, 0}},
        {"left border", {{1, 10}}, {16 + 2, 0, 0, 0, 0, 0}},
        {"right border", {{w - 2, 10}}, {4 + 1, 0, 0, 0, 0, 0}},
        {"isolated", {{20, 10}}, {0, 0, 0, 0, 0, 0}},
        // Up, left and right defective at distance 2: re-read at distance 4, where only up remains.
        {"far neighbours", {{4, 2}, {2, 4}, {6, 4}, {4, 4}}, {8, 0, 1, 0, 0, 0}},
        // All five defective at distance 2 and at distance 4.
        {"all bad",
         {{6, 6}, {8, 6}, {10, 6}, {4, 6}, {12, 6}, {6, 8}, {10, 8}, {4, 8}, {12, 8}, {8, 8}},
         {31, 1, 1, 0, 0, 0}},
        // All five defective at distance 2 only: the far re-read clears four of them.
        {"all five near only", {{6, 6}, {8, 6}, {10, 6}, {6, 8}, {10, 8}, {8, 8}}, {8, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefectFrame f(w, 16);
        for (auto [x, y] : c.defects) f.Defect(x, y);
        DefectPositionIndex map;
        map.Clear(w, 16);
        std::vector<dp_element> list;
        VelmoZelDPC::CreateDPMap(f.Rt(), f.Y0(), f.X0(), map, list);
        VelmoZelDPC::CalcNghbrInfo(map, list, w);
        // The checked defect is the one listed last in its row: find it by position.
        const auto [cx, cy] = c.defects.back();
        const dp_element* e = nullptr;
        for (const dp_element& d : list)
            if (d.x == cx && d.y == cy) e = &d;
        ASSERT_NE(e, nullptr);
        const uint8_t pattern =
            VelmoZelDPC::CalcNghbrStr(e->left_bad, e->ul_bad, e->right_bad, e->ur_bad, e->up_bad);
        EXPECT_EQ(pattern, c.expected.pattern);
        EXPECT_EQ(e->all_bad, c.expected.all_bad);
        EXPECT_EQ(e->far_nghbr, c.expected.far_nghbr);
    }
}

TEST(DpcTables, AllBadEntrySetsTheLowSixBits) {
    dpc_public_lut_elem e;
    VelmoZelDPC::SetDpcConfigElement(&e, 8, 3, 1, 1, VelmoZelDPC::CalcNghbrStr(1, 1, 1, 1, 1));
    EXPECT_EQ(Word(e), 63u | (8u << 7) | (1u << 6) | (3u << 20));
    // Fields are masked to their widths.
    VelmoZelDPC::SetDpcConfigElement(&e, 8192 + 5, 16 + 2, 3, 2, 33);
    EXPECT_EQ(Decode(e), (Entry{1, 0, 1, 5, 2, 0}));
}

TEST(DpcTables, RowKeepsItsFirstSeventyDefects) {
    DefectFrame f(400, 2, 300);
    for (int i = 0; i < 300; ++i) f.Value(0, 1 + i);
    auto cfg = Build(f);
    ASSERT_EQ(cfg->dpc_num_of_dp_gr, 70u);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[69]).x, 69u);
}

// ---------------------------------------------------------------------------------------------------------
// The table limit.
// ---------------------------------------------------------------------------------------------------------

// Even rows 0, 2, ..., 420 with 70 defects each (14770 entries), then `last_row_count` on row 422.
DefectFrame NearlyFullEvenTable(int last_row_count) {
    DefectFrame f(160, 480, 72);
    for (int row = 0; row <= 420; row += 2)
        for (int i = 0; i < 70; ++i) f.Defect(2 * i, row);
    for (int i = 0; i < last_row_count; ++i) f.Defect(2 * i, 422);
    return f;
}

TEST(DpcTableLimit, DefectWhoseFillersDoNotFitEndsItsTable) {
    DefectFrame f = NearlyFullEvenTable(13);  // 14783 entries: room for one more
    f.Defect(0, 462);                         // half-row 231: needs a filler and itself
    f.Defect(4, 463);                         // odd row: the other table is unaffected
    f.Defect(2, 464);                         // later defects of the full table are dropped too
    auto cfg = Build(f);
    ASSERT_EQ(cfg->dpc_num_of_dp_gr, 14783u);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[14782]).x, 24u);  // last defect of row 422
    EXPECT_EQ(Word(cfg->dpc_lut_gr_elems[14783]), 0xABABABABu);
    // Half-row 231 from 0: fifteen fillers, then the defect with delta 6.
    ASSERT_EQ(cfg->dpc_num_of_dp_bg, 16u);
    EXPECT_EQ(Decode(cfg->dpc_lut_bg_elems[14]), kFiller);
    EXPECT_EQ(Decode(cfg->dpc_lut_bg_elems[15]).x, 4u);
    EXPECT_EQ(Decode(cfg->dpc_lut_bg_elems[15]).row_delta, 6u);
}

TEST(DpcTableLimit, FullTableTakesNothingMore) {
    DefectFrame f = NearlyFullEvenTable(14);  // exactly 14784 entries
    f.Defect(60, 424);
    auto cfg = Build(f);
    EXPECT_EQ(cfg->dpc_num_of_dp_gr, VelmoZelDPC::kTableSize);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[14783]).x, 26u);
    EXPECT_EQ(cfg->dpc_num_of_dp_bg, 0u);
    EXPECT_EQ(Word(cfg->dpc_lut_bg_elems[0]), 0xABABABABu);  // nothing spilled into the next table
}

TEST(DpcTableLimit, FillersUpToTheLastSlotAreWritten) {
    // 14782 entries, then a defect 16 half-rows further: one filler and the defect fill the table exactly.
    DefectFrame f = NearlyFullEvenTable(12);
    f.Defect(8, 422 + 32);
    auto cfg = Build(f);
    ASSERT_EQ(cfg->dpc_num_of_dp_gr, VelmoZelDPC::kTableSize);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[14782]), kFiller);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[14783]).row_delta, 1u);
    EXPECT_EQ(Decode(cfg->dpc_lut_gr_elems[14783]).x, 8u);
}

// ---------------------------------------------------------------------------------------------------------
// Inputs the block must survive: empty results, no read past the caller's rows, no write past the tables.
// ---------------------------------------------------------------------------------------------------------

TEST(DpcBadInput, EveryCaseGivesItsDocumentedCounts) {
    using Setup = std::function<void(DefectFrame&, OrlaZelRuntimeParams&)>;
    struct Case {
        const char* name;
        int width, height, per_row, x0;
        Setup setup;
        uint32_t gr, bg;
    };
    // Every slot of every row filled with columns that run across and past the window.
    const Setup filled = [](DefectFrame& f, OrlaZelRuntimeParams&) {
        const int w = f.res.input_width;
        for (int y = 0; y < f.res.input_height; ++y)
            for (int i = 0; i < f.sd.max_per_row; ++i) f.Value(y, 1 + (i * 7) % (w + 10));
    };
    const Setup none = [](DefectFrame&, OrlaZelRuntimeParams&) {};
    const std::vector<Case> cases = {
        {"max_per_row 0", 16, 4, 0, 0, none, 0, 0},
        {"max_per_row negative", 16, 4, 4, 0,
         [](DefectFrame& f, OrlaZelRuntimeParams&) { f.sd.max_per_row = -3; }, 0, 0},
        {"null positions", 16, 4, 4, 0,
         [](DefectFrame& f, OrlaZelRuntimeParams&) { f.sd.positions = nullptr; }, 0, 0},
        {"columns outside the window", 16, 2, 4, 10,
         [](DefectFrame& f, OrlaZelRuntimeParams&) {
             for (int v : {-1, 10, 27, 32767}) f.Value(0, v);
         },
         0, 0},
        {"0 ends the row", 16, 2, 4, 0,
         [](DefectFrame& f, OrlaZelRuntimeParams&) {
             for (int v : {3, 0, 5}) f.Value(0, v);
             for (int v : {0, 7}) f.Value(1, v);
         },
         1, 0},
        {"hundreds per row", 300, 4, 500, 0, filled, 140, 140},
        {"width 0", 0, 4, 6, 0, filled, 0, 0},
        {"height 0", 16, 0, 6, 0, filled, 0, 0},
        {"width 1", 1, 3, 6, 0, filled, 0, 0},
        {"width 2", 2, 3, 6, 0, filled, 2, 1},
        {"scaled horizontally", 16, 4, 3, 0,
         [&filled](DefectFrame& f, OrlaZelRuntimeParams& rt) {
             filled(f, rt);
             f.fp.h_scaling_den = 2;
         },
         0, 0},
        {"scaled vertically", 16, 4, 3, 0,
         [&filled](DefectFrame& f, OrlaZelRuntimeParams& rt) {
             filled(f, rt);
             f.fp.v_scaling_num = 3;
         },
         0, 0},
        {"no frame parameters", 16, 4, 3, 0,
         [&filled](DefectFrame& f, OrlaZelRuntimeParams& rt) {
             filled(f, rt);
             rt.frame_params = nullptr;
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefectFrame f(c.width, c.height, c.per_row, c.x0);
        OrlaZelRuntimeParams rt = f.Rt();
        c.setup(f, rt);
        auto cfg = std::make_unique<xo_css_m7_dpc_kernel_config>();
        cfg->dpc_num_of_dp_gr = cfg->dpc_num_of_dp_bg = 99;
        VelmoZelDPC::SetSCDPCtable(rt, *cfg);
        EXPECT_EQ(cfg->dpc_num_of_dp_gr, c.gr);
        EXPECT_EQ(cfg->dpc_num_of_dp_bg, c.bg);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The position index gives what the plain byte map gives.
// ---------------------------------------------------------------------------------------------------------

// The table building with a byte map of the whole window, as plainly as it can be written.
std::vector<dp_element> ByteMapReference(const DefectFrame& f) {
    const int w = f.res.input_width;
    const int h = f.res.input_height;
    const int x0 = f.X0();
    const int y0 = f.Y0();
    std::vector<uint8_t> map(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    std::vector<dp_element> list;
    for (int y = 0; y < h && f.sd.max_per_row > 0; ++y) {
        int taken = 0;
        for (int i = 0; i < f.sd.max_per_row; ++i) {
            const int c = f.positions[static_cast<size_t>((y0 + y) * f.sd.max_per_row + i)];
            if (c == 0 || taken == 70) break;
            if (c > x0 && c < x0 + w) {
                map[static_cast<size_t>(y * w + c - x0 - 1)] = 1;
                dp_element e{};
                e.x = static_cast<uint16_t>(c - x0 - 1);
                e.y = static_cast<uint16_t>(y);
                list.push_back(e);
                ++taken;
            }
        }
    }
    auto at = [&](int x, int y) {
        if (y < 0) y = 0;
        if (x < 0) x = 0;
        if (x > w - 1) x = w - 1;
        return map[static_cast<size_t>(y * w + x)];
    };
    for (dp_element& e : list) {
        const int x = e.x, y = e.y;
        int ul = at(x - 2, y - 2), up = at(x, y - 2), ur = at(x + 2, y - 2), l = at(x - 2, y),
            r = at(x + 2, y);
        e.far_nghbr = 0;
        if (ul + up + ur + l + r > 2) {
            e.far_nghbr = 1;
            ul = at(x - 4, y - 2);
            ur = at(x + 4, y - 2);
            l = at(x - 4, y);
            r = at(x + 4, y);
        }
        if (y < 2) up = ul = ur = 1;
        if (x <= 1) {
            l = ul = 1;
        } else if (x > w - 3) {
            r = ur = 1;
        }
        e.ul_bad = static_cast<uint8_t>(ul);
        e.up_bad = static_cast<uint8_t>(up);
        e.ur_bad = static_cast<uint8_t>(ur);
        e.left_bad = static_cast<uint8_t>(l);
        e.right_bad = static_cast<uint8_t>(r);
        e.all_bad = ul + up + ur + l + r > 4;
    }
    return list;
}

TEST(DpcPositionIndex, MatchesTheByteMapOnRandomDefectSets) {
    std::mt19937 rng(20240611);
    auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int far_seen = 0, all_bad_seen = 0, listed = 0;
    for (int run = 0; run < 400; ++run) {
        const int w = uni(1, 48);
        const int h = uni(1, 40);
        const int per_row = uni(1, 90);
        DefectFrame f(w, h, per_row, uni(0, 9), uni(0, 9));
        const int density = uni(0, 100);  // percent of a row's slots used
        for (int row = 0; row < f.Y0() + h; ++row) {
            for (int i = 0; i < per_row; ++i) {
                if (uni(0, 99) >= density) continue;
                const int kind = uni(0, 99);
                // Mostly inside the window (with repeats), sometimes outside it, rarely a terminator.
                int v = kind < 85 ? f.X0() + uni(1, w) : kind < 98 ? uni(-20, f.X0() + w + 20) : 0;
                f.Value(row, v);
            }
        }
        SCOPED_TRACE(::testing::Message() << "run " << run << " w " << w << " h " << h);

        const std::vector<dp_element> expected = ByteMapReference(f);
        DefectPositionIndex map;
        map.Clear(w, h);
        std::vector<dp_element> list;
        VelmoZelDPC::CreateDPMap(f.Rt(), f.Y0(), f.X0(), map, list);
        VelmoZelDPC::CalcNghbrInfo(map, list, w);
        ASSERT_EQ(list.size(), expected.size());
        for (size_t i = 0; i < list.size(); ++i) {
            ASSERT_EQ(std::memcmp(&list[i], &expected[i], sizeof(dp_element)), 0) << "element " << i;
            far_seen += list[i].far_nghbr;
            all_bad_seen += list[i].all_bad;
        }
        listed += static_cast<int>(list.size());

        auto built = Build(f);
        auto reference = std::make_unique<xo_css_m7_dpc_kernel_config>();
        std::memset(static_cast<void*>(reference.get()), 0xAB, sizeof(*reference));
        VelmoZelDPC::ConvertToHWFormat(expected, *reference);
        ASSERT_EQ(built->dpc_num_of_dp_gr, reference->dpc_num_of_dp_gr);
        ASSERT_EQ(built->dpc_num_of_dp_bg, reference->dpc_num_of_dp_bg);
        EXPECT_EQ(
            std::memcmp(built->dpc_lut_gr_elems, reference->dpc_lut_gr_elems, built->dpc_num_of_dp_gr * 4),
            0);
        EXPECT_EQ(
            std::memcmp(built->dpc_lut_bg_elems, reference->dpc_lut_bg_elems, built->dpc_num_of_dp_bg * 4),
            0);
    }
    // The random sets reach the far-neighbour and all-bad branches.
    EXPECT_GT(far_seen, 100);
    EXPECT_GT(all_bad_seen, 100);
    EXPECT_GT(listed, 10000);
}

// ---------------------------------------------------------------------------------------------------------
// The block in the engine.
// ---------------------------------------------------------------------------------------------------------

TEST(DpcBlock, ResetBuildsTablesAndRunWithoutTuningDisablesTheRecord) {
    RecordingPipe pipe;
    DefectFrame f(64, 8);
    f.Defect(20, 0);
    f.Defect(21, 3);
    VelmoZelImpl engine(&pipe, nullptr, nullptr, f.Rt(), 0, 0);
    const xo_css_m7_dpc_kernel_config* dpc = pipe.last().dpc;
    ASSERT_NE(dpc, nullptr);
    Zel_Defaults defaults;
    EXPECT_EQ(dpc->dpc_grad_threshold, defaults.GetDpc_dpc_grad_threshold());
    EXPECT_EQ(dpc->dpc_num_of_dp_gr, 1u);
    EXPECT_EQ(dpc->dpc_num_of_dp_bg, 1u);

    // No tuning holds parameter 0 of the DPC block: the record is withheld and left as it is.
    engine.Run(f.Rt());
    EXPECT_EQ(pipe.last().dpc, nullptr);
    EXPECT_EQ(dpc->dpc_num_of_dp_gr, 1u);

    // A reset without a defect list clears both tables.
    OrlaZelRuntimeParams rt = f.Rt();
    rt.static_defects = nullptr;
    engine.Reset(rt);
    ASSERT_EQ(pipe.last().dpc, dpc);
    EXPECT_EQ(dpc->dpc_num_of_dp_gr, 0u);
    EXPECT_EQ(dpc->dpc_num_of_dp_bg, 0u);
    EXPECT_EQ(Word(dpc->dpc_lut_gr_elems[0]), 0u);
}

// Through the engine: a null position array with a non-zero row length is no list, never read.
TEST(DpcBlock, NullPositionsWithARowLengthAreNoList) {
    RecordingPipe pipe;
    DefectFrame f(64, 8);
    f.Defect(20, 0);
    VelmoZelImpl engine(&pipe, nullptr, nullptr, f.Rt(), 0, 0);
    const xo_css_m7_dpc_kernel_config* dpc = pipe.last().dpc;
    ASSERT_NE(dpc, nullptr);
    ASSERT_EQ(dpc->dpc_num_of_dp_gr, 1u);
    f.sd.positions = nullptr;
    engine.Reset(f.Rt());
    ASSERT_EQ(pipe.last().dpc, dpc);
    EXPECT_EQ(dpc->dpc_num_of_dp_gr, 0u);
    EXPECT_EQ(dpc->dpc_num_of_dp_bg, 0u);
}

TEST(DpcBlock, TunedThresholdAndRebuildOnlyWhenChanged) {
    using namespace velmozel::testing;
    DefectFrame f(64, 8);
    f.Defect(20, 0);
    TunedEngine t(FixtureRecord(Blocks_DPC, {FixtureParam(0, {77}, Type_u16)}), f.Rt());
    const xo_css_m7_dpc_kernel_config* dpc = t.pipe.last().dpc;
    ASSERT_NE(dpc, nullptr);

    f.Defect(30, 2);
    f.sd.changed = 1;
    t.engine->Run(f.Rt());
    ASSERT_EQ(t.pipe.last().dpc, dpc);
    EXPECT_EQ(dpc->dpc_grad_threshold, 77u);
    EXPECT_EQ(dpc->dpc_num_of_dp_gr, 2u);

    // A new list without `changed`: the tables built earlier stay.
    f.Defect(40, 4);
    f.sd.changed = 0;
    t.engine->Run(f.Rt());
    EXPECT_EQ(dpc->dpc_num_of_dp_gr, 2u);

    // Without a defect list the tables are cleared, whatever `changed` says.
    OrlaZelRuntimeParams rt = f.Rt();
    rt.static_defects = nullptr;
    t.engine->Run(rt);
    ASSERT_EQ(t.pipe.last().dpc, dpc);
    EXPECT_EQ(dpc->dpc_num_of_dp_gr, 0u);
}

TEST(DpcBlock, ThresholdOnAnInvalidGridIsTheDefault) {
    using namespace velmozel::testing;
    velmozel::tuning::Param p = FixtureParam(0, {77}, Type_u16);
    p.domain_id = kInvalidDomain;
    DefectFrame f(64, 8);
    TunedEngine t(FixtureRecord(Blocks_DPC, {p}), f.Rt());
    t.engine->Run(f.Rt());
    const xo_css_m7_dpc_kernel_config* dpc = t.pipe.last().dpc;
    ASSERT_NE(dpc, nullptr);  // the parameter exists: the record is handed over
    EXPECT_EQ(dpc->dpc_grad_threshold, Zel_Defaults().GetDpc_dpc_grad_threshold());
}

}  // namespace
