// SPDX-License-Identifier: Apache-2.0
#include "engine/grid_planning.h"

#include <cmath>

#include "tuning/conversions.h"

using velmozel::Clamp;
using velmozel::Log2f;
using velmozel::SaturateInt;
using velmozel::Truncate;

namespace {

// Block exponents are taken within 0..30 when a block is formed, so 2^e is a positive 32-bit length.
constexpr int32_t kMaxExponent = 30;

int64_t Pow2(int32_t e) {
    return int64_t{1} << Clamp<int32_t>(e, 0, kMaxExponent);
}

int64_t ClearBit0(int64_t v) {
    return v & ~int64_t{1};
}

// Length covered by cells blocks of 2^log2 pixels.
int64_t Covered(int32_t cells, int32_t log2) {
    return int64_t{cells} * Pow2(log2);
}

// Exponent of a power-of-two block, by the engine's logarithm, truncated.
int32_t ExponentOf(int64_t block) {
    return Truncate<int32_t>(Log2f(static_cast<float>(block)));
}

// Steps 4 to 6 of the one-axis fitting, from the block b.
void FitFromBlock(int64_t length, int32_t min_cells, int32_t max_cells, int32_t min_log2, int32_t max_log2,
                  int64_t b, int32_t& cells, int32_t& log2) {
    int64_t n = length / b;
    // Only a length below min_cells can halve a block down to one pixel; it is never halved to zero.
    while (n < min_cells && b > 1) {
        b = b / 2;
        n = length / b;
    }
    while (n > max_cells) {
        const int64_t q = length / (2 * b);
        // With n already 0 (limits below zero) no doubling changes n: stop as if the minimum were reached.
        if (q < min_cells || n == 0) {
            n = max_cells;
            break;
        }
        b = 2 * b;
        n = q;
    }
    cells = static_cast<int32_t>(n);
    log2 = ExponentOf(Clamp(b, Pow2(min_log2), Pow2(max_log2)));
}

// Length along one axis of a grid kept off both edges by off pixels.
int32_t InnerLength(int32_t size, int32_t off) {
    return SaturateInt<int32_t>(int64_t{size} - 2 * int64_t{off} - 1);
}

// Start that centres a grid covering covered pixels in size pixels; negative when the grid is larger.
int64_t CentredStart(int64_t size, int64_t covered) {
    return ClearBit0((size - covered) >> 1);
}

// Touch to focus along one axis: the rectangle edges lo, hi (0..8191) are mapped onto the AWB area of
// awb_len pixels starting at off. The AF grid (af_len pixels) moves only when a grid centred on the touched
// point would leave that area; it is then pushed against that edge.
int64_t TouchStart(int32_t lo, int32_t hi, int64_t awb_len, int64_t af_len, int64_t off, int64_t centred) {
    const int64_t l = int64_t{lo} * awb_len / 8191;
    const int64_t r = int64_t{hi} * awb_len / 8191;
    const int64_t t = ClearBit0(l + (r - l) / 2 - af_len / 2 + off);
    const int64_t limit = awb_len + off;
    if (t + af_len >= limit) return ClearBit0(limit - af_len);
    if (t < off) return off;
    return centred;
}

// Keeps an AF start within the first half of the frame and at least min_start.
int64_t BoundStart(int64_t start, uint16_t size, int64_t min_start) {
    const int64_t half = size >> 1;
    if (start > half) start = ClearBit0(half - 1);
    return start < min_start ? min_start : start;
}

// Touch placement along one axis with the rectangle in pixels (see WA_touch2focus).
int32_t TouchPixelStart(int32_t lo, int32_t hi, int64_t area, int64_t len, int32_t off, int32_t current) {
    const int64_t l = ClearBit0(int64_t{lo} + (int64_t{hi} - lo) / 2 - len / 2);
    if (l < off || l + len >= area + off) {
        return SaturateInt<int32_t>(l + len < area + off ? int64_t{off} : ClearBit0(area + off - len));
    }
    return current;
}

// AWB grid of the alternative planner, from the area covered by the provisional AF grid: 8-pixel blocks
// below small_limit, else the smallest block of 16 pixels or more that gives at most max_cells cells.
void AwbFromCovered(int64_t covered, int64_t small_limit, int64_t max_cells, int32_t& cells, int32_t& log2) {
    if (covered < small_limit) {
        cells = static_cast<int32_t>(covered / 8);
        log2 = 3;
        return;
    }
    int32_t k = 4;
    while ((covered >> k) > max_cells) ++k;
    cells = static_cast<int32_t>(covered >> k);
    log2 = k;
}

bool HasResolution(const OrlaZelRuntimeParams& rt) {
    return rt.resolution != nullptr && rt.resolution->output_width != 0 && rt.resolution->output_height != 0;
}

}  // namespace

void CalculateGrid1D(int32_t length, int32_t min_cells, int32_t max_cells, int32_t min_log2, int32_t max_log2,
                     int32_t& cells, int32_t& log2) {
    if (int64_t{min_cells} * Pow2(min_log2) > length) {
        cells = min_cells;
        log2 = min_log2;
        return;
    }
    if (int64_t{max_cells} * Pow2(max_log2) < length) {
        cells = max_cells;
        log2 = max_log2;
        return;
    }
    // With no cells to divide by, the quotient counts as infinite: the largest block.
    const int32_t e =
        max_cells > 0
            ? Truncate<int32_t>(ceilf(Log2f(static_cast<float>(length) / static_cast<float>(max_cells))))
            : max_log2;
    const int64_t b = Clamp(Pow2(e), Pow2(min_log2), Pow2(max_log2));
    FitFromBlock(length, min_cells, max_cells, min_log2, max_log2, b, cells, log2);
}

void CalculateGrid1D(int32_t length, int32_t min_cells, int32_t max_cells, int32_t min_log2, int32_t max_log2,
                     int32_t start_log2, int32_t& cells, int32_t& log2) {
    const int64_t b = Clamp(Pow2(start_log2), Pow2(min_log2), Pow2(max_log2));
    FitFromBlock(length, min_cells, max_cells, min_log2, max_log2, b, cells, log2);
}

void EstimateGrid1D(int32_t length, int32_t divisor, int32_t max_cells, int32_t& cells, int32_t& log2) {
    int32_t e = 4;
    if (length > 0 && divisor > 0) {
        e = Truncate<int32_t>(Log2f(static_cast<float>(length) / static_cast<float>(divisor)) + 0.5f);
    }
    if (e <= 4) e = 4;
    if (e >= 6) e = 6;
    int64_t b = Pow2(e);
    int64_t n = length / b;
    // Lengths of 128 or more stop at 8-pixel blocks; shorter ones never halve a block to zero.
    while (n < 16 && b > 1) {
        b = b / 2;
        n = length / b;
    }
    while (n > max_cells) {
        const int64_t q = length / (2 * b);
        if (q < 16) {
            n = max_cells;
            break;
        }
        b = 2 * b;
        n = q;
    }
    cells = static_cast<int32_t>(n);
    log2 = ExponentOf(Clamp<int64_t>(b, 8, 64));
}

bool CalcGridFromResolution(OrlaZelRuntimeParams rt, int32_t x_off, int32_t y_off, int32_t min_w,
                            int32_t max_w, int32_t min_h, int32_t max_h, int32_t min_bw_log2,
                            int32_t max_bw_log2, int32_t min_bh_log2, int32_t max_bh_log2,
                            uint16_t& grid_width, uint16_t& grid_height, uint16_t& block_width_log2,
                            uint16_t& block_height_log2, uint16_t& x_start, uint16_t& y_start) {
    if (!HasResolution(rt)) return false;
    int32_t cells_w = 0, bw_log2 = 0, cells_h = 0, bh_log2 = 0;
    CalculateGrid1D(InnerLength(rt.resolution->output_width, x_off), min_w, max_w, min_bw_log2, max_bw_log2,
                    cells_w, bw_log2);
    CalculateGrid1D(InnerLength(rt.resolution->output_height, y_off), min_h, max_h, min_bh_log2, max_bh_log2,
                    cells_h, bh_log2);
    grid_width = static_cast<uint16_t>(cells_w);
    grid_height = static_cast<uint16_t>(cells_h);
    block_width_log2 = static_cast<uint16_t>(bw_log2);
    block_height_log2 = static_cast<uint16_t>(bh_log2);
    x_start = static_cast<uint16_t>(x_off);
    y_start = static_cast<uint16_t>(y_off);
    return true;
}

void WA_HW_AF_Grid_BUG(int32_t w, int32_t h, int32_t& cells_w, int32_t& cells_h, int32_t& bw_log2,
                       int32_t& bh_log2) {
    if (w >= 2047) {
        cells_w = 32;
        bw_log2 = 6;
    } else if (w <= 127) {
        cells_w = 16;
        bw_log2 = 3;
    } else {
        EstimateGrid1D(w, 60, 32, cells_w, bw_log2);
    }
    if (h >= 1535) {
        cells_h = 24;
        bh_log2 = 6;
    } else if (h <= 127) {
        cells_h = 16;
        bh_log2 = 3;
    } else {
        EstimateGrid1D(h, 40, 24, cells_h, bh_log2);
    }
    if ((w >= 1024 && h >= 1024) || bw_log2 + bh_log2 >= 13) {
        bw_log2 = 6;
        bh_log2 = 6;
        cells_w = Clamp<int32_t>(w / 64, 16, 32);
        cells_h = Clamp<int32_t>(h / 64, 16, 24);
    }
}

bool CalcAfRbgGridFromRes_AF_WA(OrlaZelRuntimeParams rt, uint16_t& af_grid_width, uint16_t& af_grid_height,
                                uint16_t& af_block_width_log2, uint16_t& af_block_height_log2,
                                uint16_t& awb_grid_width, uint16_t& awb_grid_height,
                                uint16_t& awb_block_width_log2, uint16_t& awb_block_height_log2,
                                uint16_t& af_x_start, uint16_t& af_y_start, uint16_t& awb_x_start,
                                uint16_t& awb_y_start) {
    if (!HasResolution(rt)) return false;
    const uint16_t W = rt.resolution->output_width;
    const uint16_t H = rt.resolution->output_height;

    // AWB grid.
    int32_t awb_cells_w = 0, awb_bw_log2 = 0, awb_cells_h = 0, awb_bh_log2 = 0;
    if (W > 5139) {
        awb_cells_w = 80;
        awb_bw_log2 = 6;
    } else if (W < 149) {
        awb_cells_w = 16;
        awb_bw_log2 = 3;
    } else {
        EstimateGrid1D(W - 21, 60, 80, awb_cells_w, awb_bw_log2);
    }
    if (H > 3843) {
        awb_cells_h = 60;
        awb_bh_log2 = 6;
    } else if (H < 133) {
        awb_cells_h = 16;
        awb_bh_log2 = 3;
    } else {
        EstimateGrid1D(H - 5, 40, 60, awb_cells_h, awb_bh_log2);
    }

    // AF grid, centred in the frame.
    int32_t af_cells_w = 0, af_cells_h = 0, af_bw_log2 = 0, af_bh_log2 = 0;
    WA_HW_AF_Grid_BUG(W - 21, H - 5, af_cells_w, af_cells_h, af_bw_log2, af_bh_log2);
    const int64_t af_w = Covered(af_cells_w, af_bw_log2);
    const int64_t af_h = Covered(af_cells_h, af_bh_log2);
    int64_t x = CentredStart(W, af_w);
    int64_t y = CentredStart(H, af_h);

    // Touch to focus, on the area the AWB grid covers.
    const int64_t awb_w = Covered(awb_cells_w, awb_bw_log2);
    const int64_t awb_h = Covered(awb_cells_h, awb_bh_log2);
    if (rt.focus_rect != nullptr && (af_w != awb_w || af_h != awb_h)) {
        x = TouchStart(rt.focus_rect->left, rt.focus_rect->right, awb_w, af_w, 10, x);
        y = TouchStart(rt.focus_rect->top, rt.focus_rect->bottom, awb_h, af_h, 2, y);
    }

    // Final bounds: x in 10..W/2, y in 2..H/2.
    x = BoundStart(x, W, 10);
    y = BoundStart(y, H, 2);

    af_grid_width = static_cast<uint16_t>(af_cells_w);
    af_grid_height = static_cast<uint16_t>(af_cells_h);
    af_block_width_log2 = static_cast<uint16_t>(af_bw_log2);
    af_block_height_log2 = static_cast<uint16_t>(af_bh_log2);
    awb_grid_width = static_cast<uint16_t>(awb_cells_w);
    awb_grid_height = static_cast<uint16_t>(awb_cells_h);
    awb_block_width_log2 = static_cast<uint16_t>(awb_bw_log2);
    awb_block_height_log2 = static_cast<uint16_t>(awb_bh_log2);
    af_x_start = static_cast<uint16_t>(x);
    af_y_start = static_cast<uint16_t>(y);
    awb_x_start = 10;
    awb_y_start = 2;
    return true;
}

bool CalcAfRbgGridFromResolution(OrlaZelRuntimeParams rt, uint16_t& af_grid_width, uint16_t& af_grid_height,
                                 uint16_t& af_block_width_log2, uint16_t& af_block_height_log2,
                                 uint16_t& awb_grid_width, uint16_t& awb_grid_height,
                                 uint16_t& awb_block_width_log2, uint16_t& awb_block_height_log2,
                                 uint16_t& af_x_start, uint16_t& af_y_start, uint16_t& awb_x_start,
                                 uint16_t& awb_y_start) {
    if (!HasResolution(rt)) return false;
    const uint16_t W = rt.resolution->output_width;
    const uint16_t H = rt.resolution->output_height;
    const int32_t L_w = W - 21;
    const int32_t L_h = H - 5;

    // Across: provisional AF grid, then the AWB grid from the width it covers.
    int32_t prov_cells = 0, prov_log2 = 0;
    int32_t awb_cells_w = 0, awb_bw_log2 = 0;
    if (W >= 4116) {
        awb_cells_w = 63;
        awb_bw_log2 = 6;
    } else if (W <= 148) {
        awb_cells_w = 16;
        awb_bw_log2 = 3;
    } else {
        const int32_t start = Truncate<int32_t>(ceilf(Log2f(static_cast<float>(L_w) * 0.03125f)));
        CalculateGrid1D(L_w, 16, 32, 3, 7, start, prov_cells, prov_log2);
        AwbFromCovered(Covered(prov_cells, prov_log2), 640, 79, awb_cells_w, awb_bw_log2);
    }

    // Down, likewise.
    int32_t awb_cells_h = 0, awb_bh_log2 = 0;
    if (H >= 3076) {
        awb_cells_h = 47;
        awb_bh_log2 = 6;
    } else if (H < 133) {
        awb_cells_h = 16;
        awb_bh_log2 = 3;
    } else {
        const int32_t start = Truncate<int32_t>(ceilf(Log2f(static_cast<float>(L_h) / 24.0f)));
        CalculateGrid1D(L_h, 16, 24, 3, 7, start, prov_cells, prov_log2);
        AwbFromCovered(Covered(prov_cells, prov_log2), 480, 59, awb_cells_h, awb_bh_log2);
    }

    // The AF grid is the workaround grid, centred; a grid larger than the frame starts at its edge.
    int32_t af_cells_w = 0, af_cells_h = 0, af_bw_log2 = 0, af_bh_log2 = 0;
    WA_HW_AF_Grid_BUG(L_w, L_h, af_cells_w, af_cells_h, af_bw_log2, af_bh_log2);
    const int64_t x = CentredStart(W, Covered(af_cells_w, af_bw_log2));
    const int64_t y = CentredStart(H, Covered(af_cells_h, af_bh_log2));

    af_grid_width = static_cast<uint16_t>(af_cells_w);
    af_grid_height = static_cast<uint16_t>(af_cells_h);
    af_block_width_log2 = static_cast<uint16_t>(af_bw_log2);
    af_block_height_log2 = static_cast<uint16_t>(af_bh_log2);
    awb_grid_width = static_cast<uint16_t>(awb_cells_w);
    awb_grid_height = static_cast<uint16_t>(awb_cells_h);
    awb_block_width_log2 = static_cast<uint16_t>(awb_bw_log2);
    awb_block_height_log2 = static_cast<uint16_t>(awb_bh_log2);
    af_x_start = static_cast<uint16_t>(x < 0 ? 0 : x);
    af_y_start = static_cast<uint16_t>(y < 0 ? 0 : y);
    awb_x_start = 10;
    awb_y_start = 2;
    return true;
}

void WA_touch2focus(const xo_rectangle* rect, int32_t a_cells_w, int32_t a_cells_h, int32_t a_bw_log2,
                    int32_t a_bh_log2, int32_t x_off, int32_t y_off, int32_t& x_start, int32_t& y_start,
                    int32_t& b_cells_w, int32_t& b_cells_h, int32_t& b_bw_log2, int32_t& b_bh_log2) {
    if (rect == nullptr) return;
    const int64_t a = Covered(a_cells_w, a_bw_log2);
    const int64_t b = Covered(a_cells_h, a_bh_log2);
    const int64_t g = Covered(b_cells_w, b_bw_log2);
    const int64_t h = Covered(b_cells_h, b_bh_log2);
    if (a == g && b == h) return;
    x_start = TouchPixelStart(rect->left, rect->right, a, g, x_off, x_start);
    y_start = TouchPixelStart(rect->top, rect->bottom, b, h, y_off, y_start);
}

int32_t CalcRecomendedBlockSize(int32_t length, int32_t cells, int32_t max_log2, int32_t min_log2) {
    int32_t e = max_log2;  // no cells: the quotient counts as infinite
    if (cells > 0) {
        e = Truncate<int32_t>(Log2f(static_cast<float>(length) / static_cast<float>(cells)) + 0.5f);
    }
    if (e < min_log2) e = min_log2;
    if (e > max_log2) e = max_log2;
    return e;
}

void ConvertIArect2IspRect(const xo_rectangle* in, int32_t width, int32_t height, int32_t x_off,
                           int32_t y_off, xo_rectangle& out) {
    if (in == nullptr) return;
    out.left = SaturateInt<int32_t>(int64_t{x_off} + int64_t{width} * in->left / 8191);
    out.right = SaturateInt<int32_t>(int64_t{x_off} + int64_t{width} * in->right / 8191);
    out.top = SaturateInt<int32_t>(int64_t{y_off} + int64_t{height} * in->top / 8191);
    out.bottom = SaturateInt<int32_t>(int64_t{y_off} + int64_t{height} * in->bottom / 8191);
}
