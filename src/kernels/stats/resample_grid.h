// SPDX-License-Identifier: Apache-2.0
#pragma once

// Bilinear resampling of a grid of cell values onto another grid laid over the same frame.

#include <cstdint>

#include "velmozel/export.h"

// Resamples a src_w x src_h grid of cells of src_cell_w x src_cell_h pixels onto a dst_w x dst_h grid of
// blocks of dst_block_w x dst_block_h pixels starting at pixel (x_off, y_off); both grids are stored row by
// row, and `dst` must hold dst_w x dst_h values. A grid of the same size and cell size is copied unchanged.
// Otherwise each value is the bilinear blend of the four source cells around the block's top-left corner
// (scaled by 1 / x_div and 1 / y_div), extrapolated linearly from the last two rows or columns past the
// second-to-last one, plus 0.5, truncated toward zero and stored as its low bits. A source of fewer than two
// rows or columns cannot be interpolated and leaves `dst` as it is. Instantiated for unsigned 8-bit values.
template <class T>
VELMOZEL_API void ResampleGrid(const T* src, T* dst, uint16_t src_w, uint16_t src_h, float src_cell_w,
                               float src_cell_h, uint16_t dst_w, uint16_t dst_h, uint16_t dst_block_w,
                               uint16_t dst_block_h, float y_div, float x_div, uint16_t y_off,
                               uint16_t x_off);

extern template void ResampleGrid<uint8_t>(const uint8_t*, uint8_t*, uint16_t, uint16_t, float, float,
                                           uint16_t, uint16_t, uint16_t, uint16_t, float, float, uint16_t,
                                           uint16_t);
