// SPDX-License-Identifier: Apache-2.0
#pragma once

// Scatter-to-grid utilities: a list of scattered samples (a value at x, or at (x, y)) becomes a rectilinear
// grid keyed by the distinct x and y positions; a point is located in the grid and a value read back.
//
// Statuses: 0 success; 1 unknown method (with one error line on standard output), or a grid file that cannot
// be opened; 2 refused: a sample that does not fit the list, a list that does not fit the grid, or cell
// indices outside the grid. A refused call changes nothing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "interp/interp_machine.h"
#include "velmozel/export.h"

// One sample, or one grid cell.
struct xo_isp_sample {
    int32_t valid;  // 1 for a sample, 0 for an empty cell
    float value;    // -1.0 in an empty cell
    float x;
    float y;
};

constexpr int kScatterListMax = 64;  // samples in a list
constexpr int kScatterGridMax = 64;  // columns and rows in a grid

struct xo_isp_list {
    int32_t count;  // samples stored
    int32_t dims;   // 1: one-dimensional samples; any other value: two-dimensional
    xo_isp_sample samples[kScatterListMax];
};

// Row 0 carries the column positions (x of cells[0][c]), column 0 the row positions (y of cells[r][0]); both
// ascend.
struct xo_isp_grid {
    int32_t dims;
    int32_t count_x;  // columns in use
    int32_t count_y;  // rows in use
    xo_isp_sample cells[kScatterGridMax][kScatterGridMax];
};

static_assert(sizeof(xo_isp_sample) == 16, "xo_isp_sample layout");
static_assert(offsetof(xo_isp_sample, valid) == 0, "xo_isp_sample layout");
static_assert(offsetof(xo_isp_sample, value) == 4, "xo_isp_sample layout");
static_assert(offsetof(xo_isp_sample, x) == 8, "xo_isp_sample layout");
static_assert(offsetof(xo_isp_sample, y) == 12, "xo_isp_sample layout");
static_assert(sizeof(xo_isp_list) == 1032, "xo_isp_list layout");
static_assert(offsetof(xo_isp_list, count) == 0, "xo_isp_list layout");
static_assert(offsetof(xo_isp_list, dims) == 4, "xo_isp_list layout");
static_assert(offsetof(xo_isp_list, samples) == 8, "xo_isp_list layout");
static_assert(sizeof(xo_isp_grid) == 65548, "xo_isp_grid layout");
static_assert(offsetof(xo_isp_grid, dims) == 0, "xo_isp_grid layout");
static_assert(offsetof(xo_isp_grid, count_x) == 4, "xo_isp_grid layout");
static_assert(offsetof(xo_isp_grid, count_y) == 8, "xo_isp_grid layout");
static_assert(offsetof(xo_isp_grid, cells) == 12, "xo_isp_grid layout");

constexpr int kScatterGridOk = 0;
constexpr int kScatterGridUnknownMethod = 1;
constexpr int kScatterGridCannotOpen = 1;
constexpr int kScatterGridRefused = 2;

// Clears the whole list and sets its dimensions.
VELMOZEL_API int ListInit(xo_isp_list* list, int dims);

// Appends a valid sample; refused when the list already holds 64 samples.
VELMOZEL_API int ListAddVertex(xo_isp_list* list, float x, float y, float value);

// Clears the grid; every cell's value becomes -1.0.
VELMOZEL_API int GridInit(xo_isp_grid* grid);

// Builds the grid (fresh from GridInit) from the list; the method is not used. Refused, grid unchanged, when
// the list's count is outside 0..64.
VELMOZEL_API int GridBulidFromList(xo_isp_grid* grid, xo_isp_list* list,
                                   InterpMachine::xo_isp_interpolatio_method method);

// Cell from which a point at (x, y) is interpolated by the method.
VELMOZEL_API int GetStartPointIdx(xo_isp_grid* grid, InterpMachine::xo_isp_interpolatio_method method,
                                  float x, float y, int* ix, int* iy);

// Value at (x, y) from the cell (iy, ix). Refused, out unchanged, when ix or iy lies outside 0..63; a
// neighbour beyond the last cell of the grid counts as no neighbour.
VELMOZEL_API int GridIterpPoint(xo_isp_grid* grid, InterpMachine::xo_isp_interpolatio_method method, float x,
                                float y, int ix, int iy, float* out);

// Prints the cells in use to standard output, one row per line.
VELMOZEL_API int GridPrint(xo_isp_grid* grid);

// Writes the grid to the text file at path (created or truncated); 1 when it cannot be opened.
VELMOZEL_API int GridPrint2File(xo_isp_grid* grid, std::string path);
