// SPDX-License-Identifier: Apache-2.0
#include "interp/scatter_grid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Method = InterpMachine::xo_isp_interpolatio_method;

// Turns a plain number into the method type, so the tables below can run through 0 to 4 and also
// pass 5 and -1, which the functions under test must refuse.
Method M(int m) {
    return static_cast<Method>(m);
}

struct Sample {
    float x, y, value;
};

// Samples are added in the order given, which matters to tests where a later sample wins or goes
// in front. EXPECT is used because ASSERT can't appear in a function that returns a value, so a
// failed add is reported but the list still comes back.
std::unique_ptr<xo_isp_list> MakeList(int dims, const std::vector<Sample>& samples) {
    auto list = std::make_unique<xo_isp_list>();
    ListInit(list.get(), dims);
    for (const Sample& s : samples) EXPECT_EQ(ListAddVertex(list.get(), s.x, s.y, s.value), 0);
    return list;
}

// GridInit runs before the build. The list is destroyed on return, so every test reads the grid
// after its source list is gone; the grid must not point back into it.
std::unique_ptr<xo_isp_grid> MakeGrid(int dims, const std::vector<Sample>& samples) {
    auto list = MakeList(dims, samples);
    auto grid = std::make_unique<xo_isp_grid>();
    GridInit(grid.get());
    EXPECT_EQ(GridBulidFromList(grid.get(), list.get(), M(0)), 0);
    return grid;
}

// The row index comes first and follows y, the column index follows x; GridIterpPoint takes them
// the other way round. Floats are compared exactly, which works because the expected numbers are
// the ones put in. The streamed text names the cell, since a failure is reported at a line in this
// helper.
void ExpectCell(const xo_isp_grid& g, int r, int c, int valid, float value, float x, float y) {
    const xo_isp_sample& s = g.cells[r][c];
    EXPECT_EQ(s.valid, valid) << "cell (" << r << ", " << c << ")";
    EXPECT_EQ(s.value, value) << "cell (" << r << ", " << c << ")";
    EXPECT_EQ(s.x, x) << "cell (" << r << ", " << c << ")";
    EXPECT_EQ(s.y, y) << "cell (" << r << ", " << c << ")";
}

TEST(ScatterGrid, InitClearsListAndGrid) {
    auto list = std::make_unique<xo_isp_list>();
    // make_unique hands back zeroed memory, so without this fill the zero checks would pass even
    // if ListInit did nothing.
    std::memset(list.get(), 0x5A, sizeof(*list));
    EXPECT_EQ(ListInit(list.get(), 2), 0);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->dims, 2);
    // Slot 63 is the last of the 64, so this shows that clearing reaches the end of the array.
    EXPECT_EQ(list->samples[63].valid, 0);
    EXPECT_EQ(list->samples[63].x, 0.0f);

    auto grid = std::make_unique<xo_isp_grid>();
    std::memset(grid.get(), 0x5A, sizeof(*grid));
    EXPECT_EQ(GridInit(grid.get()), 0);
    EXPECT_EQ(grid->count_x, 0);
    EXPECT_EQ(grid->count_y, 0);
    for (int r : {0, 31, 63})
        for (int c : {0, 17, 63}) ExpectCell(*grid, r, c, 0, -1.0f, 0.0f, 0.0f);
}

TEST(ScatterGrid, OneDimensionalSamplesAreOrderedByX) {
    // The 3 comes first, 1 goes in front of it, 2 lands between them, and the second 2 goes before
    // the first, giving 10, 21, 20, 30. With one dimension equal positions keep separate cells,
    // unlike the two-dimensional case, where they share one.
    auto g = MakeGrid(1, {{3, 0, 30}, {1, 0, 10}, {2, 0, 20}, {2, 0, 21}});
    EXPECT_EQ(g->dims, 1);
    EXPECT_EQ(g->count_x, 4);
    EXPECT_EQ(g->count_y, 1);
    // An equal x goes before the existing cell.
    const float xs[] = {1, 2, 2, 3};
    const float values[] = {10, 21, 20, 30};
    for (int c = 0; c < 4; ++c) ExpectCell(*g, 0, c, 1, values[c], xs[c], 0);
}

TEST(ScatterGrid, TwoDimensionalSamplesOpenColumnsAndRows) {
    // (0, 0) and (1, 1): a 2 x 2 grid whose other two cells are empty.
    auto g = MakeGrid(2, {{0, 0, 5}, {1, 1, 7}});
    EXPECT_EQ(g->count_x, 2);
    EXPECT_EQ(g->count_y, 2);
    ExpectCell(*g, 0, 0, 1, 5, 0, 0);
    // An empty cell still carries the x of its column and the y of its row, here (1, 0), though no
    // sample was given there.
    ExpectCell(*g, 0, 1, 0, -1, 1, 0);
    ExpectCell(*g, 1, 0, 0, -1, 0, 1);
    ExpectCell(*g, 1, 1, 1, 7, 1, 1);

    // Two samples at the same position share one cell; the later one wins.
    auto same = MakeGrid(2, {{4, 5, 1}, {4, 5, 2}});
    EXPECT_EQ(same->count_x, 1);
    EXPECT_EQ(same->count_y, 1);
    ExpectCell(*same, 0, 0, 1, 2, 4, 5);

    // Out of order: positions end up ascending on both axes, each value in its cell.
    auto mixed = MakeGrid(2, {{2, 20, 1}, {1, 10, 2}, {3, 10, 3}, {1, 30, 4}, {2, 10, 5}});
    // The second sample, (1, 10), opens a column and a row in front of (2, 20), so value 1 moves
    // from cell (0, 0) to (1, 1). The five samples end up in five of the nine cells.
    ASSERT_EQ(mixed->count_x, 3);
    ASSERT_EQ(mixed->count_y, 3);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(mixed->cells[0][c].x, c + 1.0f);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(mixed->cells[r][0].y, 10.0f * (r + 1));
    ExpectCell(*mixed, 0, 0, 1, 2, 1, 10);
    ExpectCell(*mixed, 0, 1, 1, 5, 2, 10);
    ExpectCell(*mixed, 0, 2, 1, 3, 3, 10);
    ExpectCell(*mixed, 1, 1, 1, 1, 2, 20);
    ExpectCell(*mixed, 2, 0, 1, 4, 1, 30);
    EXPECT_EQ(mixed->cells[1][0].valid, 0);
    EXPECT_EQ(mixed->cells[1][0].value, -1.0f);
    EXPECT_EQ(mixed->cells[2][2].valid, 0);
    EXPECT_EQ(mixed->cells[2][2].value, -1.0f);
}

TEST(ScatterGrid, StartPointIndexByMethod) {
    auto g = MakeGrid(1, {{1, 0, 10}, {2, 0, 20}, {3, 0, 30}});
    struct Case {
        int method;
        float x;
        int ix;
    };
    // Columns lie at 1, 2 and 3. Below them methods 0 and 1 stop at 0, while 2 and 3 give -1.
    // Beyond them method 0 gives the last column, method 1 the one before it, and methods 2 and 4
    // give count_x. For method 4, x 3.0 exactly on the last column already counts as beyond.
    const Case cases[] = {
        {0, 2.5f, 1}, {1, 2.5f, 1}, {2, 2.5f, 1},  {4, 2.5f, 1},   // inside: the column before
        {0, 2.0f, 1}, {2, 2.0f, 1},                                // on a column: that column
        {0, 0.5f, 0}, {1, 0.5f, 0}, {2, 0.5f, -1}, {3, 0.5f, -1},  // before the first column
        {0, 5.0f, 2}, {1, 5.0f, 1}, {2, 5.0f, 3},  {4, 3.0f, 3},   // beyond the last column
    };
    for (const Case& c : cases) {
        // No case expects -99, so an output that was never written fails the comparison.
        int ix = -99, iy = -99;
        EXPECT_EQ(GetStartPointIdx(g.get(), M(c.method), c.x, 0.0f, &ix, &iy), 0);
        EXPECT_EQ(ix, c.ix) << "method " << c.method << " x " << c.x;
    }
    // The single row: y beyond it gives count_y - 1, count_y - 2 and count_y.
    const int iys[] = {0, -1, 1, 1, 1};
    for (int m = 0; m <= 4; ++m) {
        int ix = 0, iy = -99;
        GetStartPointIdx(g.get(), M(m), 1.5f, 0.0f, &ix, &iy);
        EXPECT_EQ(iy, iys[m]) << "method " << m;
    }
}

TEST(ScatterGrid, NearestCellAndDirectRead) {
    auto line = MakeGrid(1, {{1, 0, 10}, {2, 0, 20}, {3, 0, 30}});
    struct Case {
        int method;
        float x;
        int ix;
        float out;
    };
    // Method 0 compares the given column with the next: from column 0, x 1.6 is 0.4 from 2 but 0.6
    // from 1, so it reads 20. Methods 1 and 4 read the given cell whatever the distance, so 1.9
    // still gives 10.
    const Case cases[] = {
        {0, 1.4f, 0, 10}, {0, 1.6f, 0, 20}, {0, 1.5f, 0, 10},  // a tie takes the cell
        {0, 9.0f, 2, 30},                                      // last column in use
        {1, 1.9f, 0, 10}, {4, 2.9f, 1, 20},
    };
    for (const Case& c : cases) {
        float out = -99;
        EXPECT_EQ(GridIterpPoint(line.get(), M(c.method), c.x, 0.0f, c.ix, 0, &out), 0);
        EXPECT_EQ(out, c.out) << "method " << c.method << " x " << c.x;
    }

    // 2 x 2: values by (x, y) = (0,0) 1, (1,0) 2, (0,1) 3, (1,1) 4.
    auto square = MakeGrid(2, {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 4}});
    struct Point {
        float x, y, out;
    };
    // A tie takes the cell: half way across takes its column, half way down its row.
    for (const Point& p : {Point{0.2f, 0.2f, 1}, Point{0.8f, 0.2f, 2}, Point{0.2f, 0.8f, 3},
                           Point{0.8f, 0.8f, 4}, Point{0.5f, 0.2f, 1}, Point{0.5f, 0.8f, 3},
                           Point{0.2f, 0.5f, 1}, Point{0.8f, 0.5f, 2}, Point{0.5f, 0.5f, 1}}) {
        int ix = -1, iy = -1;
        // The lookup supplies the lower corner and the read then picks the neighbour: (0.8, 0.2)
        // starts at cell (0, 0), moves one column over and gives 2.
        ASSERT_EQ(GetStartPointIdx(square.get(), M(0), p.x, p.y, &ix, &iy), 0);
        float out = -99;
        EXPECT_EQ(GridIterpPoint(square.get(), M(0), p.x, p.y, ix, iy, &out), 0);
        EXPECT_EQ(out, p.out) << p.x << ", " << p.y;
    }
}

TEST(ScatterGrid, UnknownMethodPrintsOneLineAndChangesNothing) {
    auto g = MakeGrid(1, {{1, 0, 10}, {2, 0, 20}});
    for (int m : {5, -1}) {
        int ix = 7, iy = 8;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(GetStartPointIdx(g.get(), M(m), 1.5f, 0.0f, &ix, &iy), 1);
        // The whole text is compared, down to the comma before the newline, so any change to the
        // message must be made here too.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "ERROR: GetStartPointIdx(), unknown InterpolationMothod " + std::to_string(m) + ",\n");
        EXPECT_EQ(ix, 7);
        EXPECT_EQ(iy, 8);

        float out = -99;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(GridIterpPoint(g.get(), M(m), 1.5f, 0.0f, 0, 0, &out), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  "ERROR: GridIterpPoint(), unknown InterpolationMothod " + std::to_string(m) + ",\n");
        EXPECT_EQ(out, -99);
    }
}

TEST(ScatterGrid, ListRefusesTheSixtyFifthSample) {
    auto list = MakeList(2, {});
    for (int i = 0; i < 64; ++i) ASSERT_EQ(ListAddVertex(list.get(), float(i), float(i), float(i)), 0);
    // The snapshot lets memcmp cover the count and all slots, so a refused add that altered any of
    // them would show.
    auto before = std::make_unique<xo_isp_list>(*list);
    EXPECT_NE(ListAddVertex(list.get(), 99, 99, 99), 0);
    EXPECT_EQ(std::memcmp(list.get(), before.get(), sizeof(xo_isp_list)), 0);

    // A list whose count lies outside 0..64 is refused and the grid left as it was.
    auto grid = std::make_unique<xo_isp_grid>();
    GridInit(grid.get());
    auto grid_before = std::make_unique<xo_isp_grid>(*grid);
    for (int bad : {65, -1, 1 << 30}) {
        // The count is set by hand because ListAddVertex stops at 64; the 64 stored samples stay
        // as they were.
        list->count = bad;
        EXPECT_NE(GridBulidFromList(grid.get(), list.get(), M(0)), 0);
        EXPECT_EQ(std::memcmp(grid.get(), grid_before.get(), sizeof(xo_isp_grid)), 0);
    }
}

TEST(ScatterGrid, FullListsFillTheWholeGrid) {
    // 64 samples on the diagonal, in descending order: 64 columns and 64 rows, each opened at the front.
    std::vector<Sample> diagonal;
    // Sample 63 starts in cell (0, 0) and is pushed along by each later one until it reaches (63,
    // 63). Adding 100 keeps values distinct from positions.
    for (int i = 63; i >= 0; --i) diagonal.push_back({float(i), float(i), float(100 + i)});
    auto g = MakeGrid(2, diagonal);
    ASSERT_EQ(g->count_x, 64);
    ASSERT_EQ(g->count_y, 64);
    for (int i = 0; i < 64; ++i) ExpectCell(*g, i, i, 1, float(100 + i), float(i), float(i));
    ExpectCell(*g, 0, 63, 0, -1, 63, 0);

    std::vector<Sample> row;
    for (int i = 63; i >= 0; --i) row.push_back({float(i), 0, float(i)});
    auto line = MakeGrid(1, row);
    ASSERT_EQ(line->count_x, 64);
    for (int c = 0; c < 64; ++c) EXPECT_EQ(line->cells[0][c].x, float(c));

    // Nearest cell at the last column of a full grid: there is no neighbour beyond it.
    float out = -99;
    EXPECT_EQ(GridIterpPoint(line.get(), M(0), 99.0f, 0.0f, 63, 0, &out), 0);
    EXPECT_EQ(out, 63.0f);
    // Here both axes are at their last index, so neither a next column nor a next row exists; the
    // result is 100 + 63.
    EXPECT_EQ(GridIterpPoint(g.get(), M(0), 99.0f, 99.0f, 63, 63, &out), 0);
    EXPECT_EQ(out, 163.0f);
}

TEST(ScatterGrid, IndicesOutsideTheGridAreRefused) {
    auto g = MakeGrid(1, {{1, 0, 10}, {2, 0, 20}});
    // Methods 2 to 4 give -1 before the first column; reading there is refused.
    int ix = 0, iy = 0;
    // The lookup returns 0 even though the index it gives can't be read, so its return code alone
    // doesn't tell a caller that the point is inside the grid.
    ASSERT_EQ(GetStartPointIdx(g.get(), M(2), 0.0f, 0.0f, &ix, &iy), 0);
    ASSERT_EQ(ix, -1);
    for (int m = 0; m <= 4; ++m) {
        for (auto idx :
             {std::make_pair(ix, 0), std::make_pair(64, 0), std::make_pair(0, -1), std::make_pair(0, 64)}) {
            float out = -99;
            EXPECT_NE(GridIterpPoint(g.get(), M(m), 0.0f, 0.0f, idx.first, idx.second, &out), 0);
            EXPECT_EQ(out, -99);
        }
    }
}

TEST(ScatterGrid, PrintFormats) {
    // 7.125 is exact in binary, so the two outputs differ only by formatting: two decimals on the
    // console give 7.12, while the file keeps 7.125.
    auto g = MakeGrid(2, {{0, 0, 5}, {1.5f, 1, 7.125f}});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(GridPrint(g.get()), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "(0.00,0.00,1) = 5.00    (1.50,0.00,0) = -1.00    \n"
              "(0.00,1.00,0) = -1.00    (1.50,1.00,1) = 7.12    \n");

    const std::string path = ::testing::TempDir() + "scatter_grid_test.txt";
    {
        // The inner scope closes the stream, so the old text is on disk before GridPrint2File
        // opens the same path. Appending, or writing over it without truncating, would leave some
        // of it behind.
        std::ofstream stale(path);
        stale << "left over from an earlier run, longer than the grid file\n\n\n\n\n\n\n\n\n\n\n\n";
    }
    ASSERT_EQ(GridPrint2File(g.get(), path), 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // After the header comes one line per cell with x, y, valid and value, row by row with x
    // changing fastest; empty cells are written too.
    EXPECT_EQ(text.str(),
              "2  2  2\n"
              "0  0  1  5\n"
              "1.5  0  0  -1\n"
              "0  1  0  -1\n"
              "1.5  1  1  7.125\n");
    std::remove(path.c_str());

    // The directory doesn't exist, so the file can't be opened and the call must return 1.
    EXPECT_EQ(GridPrint2File(g.get(), ::testing::TempDir() + "no-such-directory/grid.txt"), 1);
}

}  // namespace
