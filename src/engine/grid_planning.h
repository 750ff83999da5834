// SPDX-License-Identifier: Apache-2.0
#pragma once

// Statistics grid planning.
//
// The AF, AWB, AWB filter-response and AE statistics units collect their data on grids of equal blocks whose
// sides are powers of two. These planners fit such grids to the output resolution of a frame. They are pure
// functions of their arguments; out-parameters are written only when a planner reports success.
//
// Integer quotients truncate toward zero. Base-2 logarithms are the single-precision natural logarithm over
// 0.6931472 (Log2f); the quotient whose logarithm is taken is formed in single precision. Intermediate
// arithmetic is 64-bit, so lengths, offsets and rectangles far outside their usual ranges cannot overflow.

#include <cstdint>

#include "velmozel/export.h"
#include "velmozel/types.h"

// One-axis fitting: chooses cells in [min_cells, max_cells] and a block exponent in [min_log2, max_log2] for
// a length. Block exponents are taken within 0..30 when blocks are formed. A block of one pixel is never
// halved further, and a length that no doubling can bring under max_cells keeps the current block with
// max_cells.
VELMOZEL_API void CalculateGrid1D(int32_t length, int32_t min_cells, int32_t max_cells, int32_t min_log2,
                                  int32_t max_log2, int32_t& cells, int32_t& log2);

// The same fitting started from the block 2^start_log2 (limited to [2^min_log2, 2^max_log2]) without the
// range tests of the first form.
VELMOZEL_API void CalculateGrid1D(int32_t length, int32_t min_cells, int32_t max_cells, int32_t min_log2,
                                  int32_t max_log2, int32_t start_log2, int32_t& cells, int32_t& log2);

// Estimated fitting: at least 16 and at most max_cells cells of 8 to 64 pixels, starting from the block
// nearest to length / divisor. A length of 0 or less starts from 16-pixel blocks.
void EstimateGrid1D(int32_t length, int32_t divisor, int32_t max_cells, int32_t& cells, int32_t& log2);

// The general planner (AWB filter-response and AE grids): fits output_width - 2 x_off - 1 across and
// output_height - 2 y_off - 1 down; the grid starts at (x_off, y_off). False when rt has no resolution or
// a zero output size.
VELMOZEL_API bool CalcGridFromResolution(OrlaZelRuntimeParams rt, int32_t x_off, int32_t y_off, int32_t min_w,
                                         int32_t max_w, int32_t min_h, int32_t max_h, int32_t min_bw_log2,
                                         int32_t max_bw_log2, int32_t min_bh_log2, int32_t max_bh_log2,
                                         uint16_t& grid_width, uint16_t& grid_height,
                                         uint16_t& block_width_log2, uint16_t& block_height_log2,
                                         uint16_t& x_start, uint16_t& y_start);

// The AF grid within the hardware limit on large AF grids, for the lengths w across and h down.
VELMOZEL_API void WA_HW_AF_Grid_BUG(int32_t w, int32_t h, int32_t& cells_w, int32_t& cells_h,
                                    int32_t& bw_log2, int32_t& bh_log2);

// Plans the AF grid (through WA_HW_AF_Grid_BUG, centred, following the touch-to-focus rectangle) and the AWB
// grid (starting at (10, 2)) together. False when rt has no resolution or a zero output size.
VELMOZEL_API bool CalcAfRbgGridFromRes_AF_WA(OrlaZelRuntimeParams rt, uint16_t& af_grid_width,
                                             uint16_t& af_grid_height, uint16_t& af_block_width_log2,
                                             uint16_t& af_block_height_log2, uint16_t& awb_grid_width,
                                             uint16_t& awb_grid_height, uint16_t& awb_block_width_log2,
                                             uint16_t& awb_block_height_log2, uint16_t& af_x_start,
                                             uint16_t& af_y_start, uint16_t& awb_x_start,
                                             uint16_t& awb_y_start);

// Alternative AF and AWB planner: the AWB grid follows a provisional AF grid, the AF grid is then the
// workaround grid, centred (a start that would lie before the frame's edge is 0). Not used by the engine.
VELMOZEL_API bool CalcAfRbgGridFromResolution(OrlaZelRuntimeParams rt, uint16_t& af_grid_width,
                                              uint16_t& af_grid_height, uint16_t& af_block_width_log2,
                                              uint16_t& af_block_height_log2, uint16_t& awb_grid_width,
                                              uint16_t& awb_grid_height, uint16_t& awb_block_width_log2,
                                              uint16_t& awb_block_height_log2, uint16_t& af_x_start,
                                              uint16_t& af_y_start, uint16_t& awb_x_start,
                                              uint16_t& awb_y_start);

// Touch placement: moves grid B (whose start is x_start, y_start) against the edge of grid A's area (starting
// at x_off, y_off) when a grid B centred on the rectangle, given in pixels, would leave that area. Nothing
// changes when both grids cover the same area or rect is null. Grid B is read only.
VELMOZEL_API void WA_touch2focus(const xo_rectangle* rect, int32_t a_cells_w, int32_t a_cells_h,
                                 int32_t a_bw_log2, int32_t a_bh_log2, int32_t x_off, int32_t y_off,
                                 int32_t& x_start, int32_t& y_start, int32_t& b_cells_w, int32_t& b_cells_h,
                                 int32_t& b_bw_log2, int32_t& b_bh_log2);

// Block exponent nearest to length / cells, raised to min_log2, then capped at max_log2. A cell count of zero
// or less gives max_log2.
VELMOZEL_API int32_t CalcRecomendedBlockSize(int32_t length, int32_t cells, int32_t max_log2,
                                             int32_t min_log2);

// Maps a rectangle normalised to 0..8191 onto width x height pixels starting at (x_off, y_off). Results
// beyond the 32-bit range saturate; a null input leaves out unchanged.
VELMOZEL_API void ConvertIArect2IspRect(const xo_rectangle* in, int32_t width, int32_t height, int32_t x_off,
                                        int32_t y_off, xo_rectangle& out);
