// SPDX-License-Identifier: Apache-2.0
#include "interp/scatter_grid.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Columns or rows in use, limited to the grid's storage.
int Used(int32_t count) {
    return count < 0 ? 0 : (count > kScatterGridMax ? kScatterGridMax : count);
}

bool KnownMethod(int method) {
    return method >= 0 && method <= 4;
}

bool InGrid(int i) {
    return i >= 0 && i < kScatterGridMax;
}

// One-dimensional grids: inserts the sample into row 0 after every cell with a smaller x, before the first
// cell with an equal or larger x.
void InsertInRow0(xo_isp_grid& grid, const xo_isp_sample& s) {
    xo_isp_sample* row = grid.cells[0];
    int p = 0;
    while (p < grid.count_x && row[p].x < s.x) ++p;
    for (int c = grid.count_x; c > p; --c) row[c] = row[c - 1];
    row[p] = s;
    ++grid.count_x;
}

// Scans the positions in use from the last one backwards: the first smaller position puts the new one just
// after it (a new slot), an equal one is reused, reaching the front makes a new slot 0.
template <class Position>
int FindSlot(int count, float v, Position position, bool& opened) {
    for (int i = count - 1; i >= 0; --i) {
        if (position(i) < v) {
            opened = true;
            return i + 1;
        }
        if (position(i) == v) {
            opened = false;
            return i;
        }
    }
    opened = true;
    return 0;
}

// Opens column col in all rows: cells from col on shift one place right; the opened cell takes the column's
// x, is empty and keeps its y.
void OpenColumn(xo_isp_grid& grid, int col, float x) {
    for (int r = 0; r < kScatterGridMax; ++r) {
        xo_isp_sample* row = grid.cells[r];
        for (int c = kScatterGridMax - 1; c > col; --c) row[c] = row[c - 1];
        row[col].x = x;
        row[col].valid = 0;
        row[col].value = -1.0f;
    }
    ++grid.count_x;
}

// Opens row `row` in all columns likewise; the opened cell takes the row's y and keeps its x.
void OpenRow(xo_isp_grid& grid, int row, float y) {
    for (int c = 0; c < kScatterGridMax; ++c) {
        for (int r = kScatterGridMax - 1; r > row; --r) grid.cells[r][c] = grid.cells[r - 1][c];
        grid.cells[row][c].y = y;
        grid.cells[row][c].valid = 0;
        grid.cells[row][c].value = -1.0f;
    }
    ++grid.count_y;
}

// Two-dimensional grids: finds or opens the sample's column and row, then stores it.
void PlaceInGrid(xo_isp_grid& grid, const xo_isp_sample& s) {
    bool new_col = false, new_row = false;
    const int col = FindSlot(
        grid.count_x, s.x, [&](int c) { return grid.cells[0][c].x; }, new_col);
    const int row = FindSlot(
        grid.count_y, s.y, [&](int r) { return grid.cells[r][0].y; }, new_row);
    if (new_col) OpenColumn(grid, col, s.x);
    if (new_row) OpenRow(grid, row, s.y);
    grid.cells[row][col] = s;
    grid.cells[row][col].valid = 1;
}

}  // namespace

int ListInit(xo_isp_list* list, int dims) {
    std::memset(list, 0, sizeof(*list));
    list->dims = dims;
    return kScatterGridOk;
}

int ListAddVertex(xo_isp_list* list, float x, float y, float value) {
    if (list->count < 0 || list->count >= kScatterListMax) return kScatterGridRefused;
    xo_isp_sample& s = list->samples[list->count];
    s.valid = 1;
    s.value = value;
    s.x = x;
    s.y = y;
    ++list->count;
    return kScatterGridOk;
}

int GridInit(xo_isp_grid* grid) {
    std::memset(grid, 0, sizeof(*grid));
    for (auto& row : grid->cells) {
        for (xo_isp_sample& cell : row) cell.value = -1.0f;
    }
    return kScatterGridOk;
}

int GridBulidFromList(xo_isp_grid* grid, xo_isp_list* list, InterpMachine::xo_isp_interpolatio_method) {
    // Each sample after the first adds at most one column and one row, so a list of at most 64 samples
    // always fits the 64 x 64 cells.
    if (list->count < 0 || list->count > kScatterListMax) return kScatterGridRefused;
    grid->dims = list->dims;
    grid->cells[0][0] = list->samples[0];
    grid->count_x = 1;
    grid->count_y = 1;
    for (int i = 1; i < list->count; ++i) {
        if (list->dims == 1) {
            InsertInRow0(*grid, list->samples[i]);
        } else {
            PlaceInGrid(*grid, list->samples[i]);
        }
    }
    return kScatterGridOk;
}

int GetStartPointIdx(xo_isp_grid* grid, InterpMachine::xo_isp_interpolatio_method method, float x, float y,
                     int* ix, int* iy) {
    const int m = static_cast<int>(method);
    if (!KnownMethod(m)) {
        std::printf("ERROR: GetStartPointIdx(), unknown InterpolationMothod %d,\n", m);
        return kScatterGridUnknownMethod;
    }
    const int nx = Used(grid->count_x);
    const int ny = Used(grid->count_y);
    int cx = 0;
    while (cx < nx && !(grid->cells[0][cx].x > x)) ++cx;
    int cy = 0;
    while (cy < ny && !(grid->cells[cy][0].y > y)) ++cy;

    // found is the first position greater than the point's, or count when there is none.
    auto start = [m](int found, int count) {
        const bool none = found == count;
        if (m == 0) return none ? count - 1 : (found - 1 > 0 ? found - 1 : 0);
        if (m == 1) return none ? count - 2 : (found - 1 > 0 ? found - 1 : 0);
        return none ? count : found - 1;
    };
    *ix = start(cx, nx);
    *iy = start(cy, ny);
    return kScatterGridOk;
}

int GridIterpPoint(xo_isp_grid* grid, InterpMachine::xo_isp_interpolatio_method method, float x, float y,
                   int ix, int iy, float* out) {
    const int m = static_cast<int>(method);
    if (!KnownMethod(m)) {
        std::printf("ERROR: GridIterpPoint(), unknown InterpolationMothod %d,\n", m);
        return kScatterGridUnknownMethod;
    }
    if (!InGrid(ix) || !InGrid(iy)) return kScatterGridRefused;
    auto cell = [grid](int r, int c) -> const xo_isp_sample& { return grid->cells[r][c]; };
    if (m != 0) {
        *out = cell(iy, ix).value;
        return kScatterGridOk;
    }

    // Nearest cell. A neighbour beyond the last stored cell counts as none, like one at count_x or count_y.
    const bool right = ix != grid->count_x && InGrid(ix + 1);
    const float e = std::fabs(x - cell(iy, ix).x);
    const float f = right ? std::fabs(x - cell(iy, ix + 1).x) : e;
    if (grid->dims == 1) {
        *out = e <= f ? cell(iy, ix).value : cell(iy, ix + 1).value;
        return kScatterGridOk;
    }
    const bool below = iy != grid->count_y && InGrid(iy + 1);
    const float g = std::fabs(y - cell(iy, ix).y);
    const float h = below ? std::fabs(y - cell(iy + 1, ix).y) : g;
    if (e <= f) {
        *out = g <= h ? cell(iy, ix).value : cell(iy + 1, ix).value;
    } else {
        *out = g <= h ? cell(iy, ix + 1).value : cell(iy + 1, ix + 1).value;
    }
    return kScatterGridOk;
}

int GridPrint(xo_isp_grid* grid) {
    const int nx = Used(grid->count_x);
    const int ny = Used(grid->count_y);
    for (int r = 0; r < ny; ++r) {
        for (int c = 0; c < nx; ++c) {
            const xo_isp_sample& s = grid->cells[r][c];
            std::printf("(%03.2f,%03.2f,%d) = %.2f    ", static_cast<double>(s.x), static_cast<double>(s.y),
                        s.valid, static_cast<double>(s.value));
        }
        std::printf("\n");
    }
    return kScatterGridOk;
}

int GridPrint2File(xo_isp_grid* grid, std::string path) {
    std::ofstream file(path, std::ios::out | std::ios::trunc);
    if (!file.is_open()) return kScatterGridCannotOpen;
    file << grid->dims << "  " << grid->count_y << "  " << grid->count_x << "\n";
    const int nx = Used(grid->count_x);
    const int ny = Used(grid->count_y);
    for (int r = 0; r < ny; ++r) {
        for (int c = 0; c < nx; ++c) {
            const xo_isp_sample& s = grid->cells[r][c];
            file << s.x << "  " << s.y << "  " << s.valid << "  " << s.value << "\n";
        }
    }
    return kScatterGridOk;
}
