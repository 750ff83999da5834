// SPDX-License-Identifier: Apache-2.0
#include "kernels/stats/resample_grid.h"

#include <algorithm>
#include <cstring>

#include "tuning/conversions.h"

namespace {

// The two source lines around coordinate v on an axis of n >= 2 lines, with their weights.
struct AxisLines {
    int i0;
    int i1;
    float w0;
    float w1;
};

AxisLines PickLines(float v, int n) {
    int iv = velmozel::Truncate<int32_t>(v);
    if (iv < 0) iv = 0;  // before the first line: extrapolate from the first two
    const float f = v - static_cast<float>(iv);
    // Past the second-to-last line: extrapolate from the last two.
    if (iv > n - 2) return AxisLines{n - 2, n - 1, -f, 1.0f + f};
    return AxisLines{iv, iv + 1, 1.0f - f, f};
}

}  // namespace

template <class T>
void ResampleGrid(const T* src, T* dst, uint16_t src_w, uint16_t src_h, float src_cell_w, float src_cell_h,
                  uint16_t dst_w, uint16_t dst_h, uint16_t dst_block_w, uint16_t dst_block_h, float y_div,
                  float x_div, uint16_t y_off, uint16_t x_off) {
    if (dst_w == src_w && dst_h == src_h && src_cell_w == static_cast<float>(dst_block_w) &&
        src_cell_h == static_cast<float>(dst_block_h)) {
        std::memcpy(dst, src, sizeof(T) * src_w * src_h);
        return;
    }
    if (dst_w == 0) return;
    if (src_w < 2 || src_h < 2) return;

    // The column lines are the same on every row: they are computed once for a band of columns. A source row
    // blended along the columns is the same for every destination row that reads it, so the two rows a
    // destination row reads are kept for the next one (rows advance through the source: each is blended about
    // once).
    constexpr int kBand = 64;
    AxisLines columns[kBand];
    float blended[2][kBand];  // source rows `blended_row[k]` blended along the band's columns
    for (int j0 = 0; j0 < dst_w; j0 += kBand) {
        const int n = std::min(static_cast<int>(dst_w) - j0, kBand);
        for (int j = 0; j < n; ++j) {
            const float x =
                (static_cast<float>(dst_block_w) * static_cast<float>(j0 + j) / x_div + x_off) / src_cell_w;
            columns[j] = PickLines(x, src_w);
        }
        int blended_row[2] = {-1, -1};
        // Source row `i` blended along the columns into slot k: w0 s[i][i0] + w1 s[i][i1] for each column.
        auto blend = [&](int k, int i) {
            const T* row = src + static_cast<long>(i) * src_w;
            for (int j = 0; j < n; ++j) {
                const AxisLines& c = columns[j];
                blended[k][j] = c.w0 * static_cast<float>(row[c.i0]) + c.w1 * static_cast<float>(row[c.i1]);
            }
            blended_row[k] = i;
        };
        for (int i = 0; i < dst_h; ++i) {
            const float y =
                (static_cast<float>(dst_block_h) * static_cast<float>(i) / y_div + y_off) / src_cell_h;
            const AxisLines r = PickLines(y, src_h);
            // The two rows (always different) into the two slots, keeping a slot that holds one of them.
            int k0 = blended_row[0] == r.i0 ? 0 : blended_row[1] == r.i0 ? 1 : -1;
            int k1 = blended_row[0] == r.i1 ? 0 : blended_row[1] == r.i1 ? 1 : -1;
            if (k0 < 0) {
                k0 = k1 == 0 ? 1 : 0;
                blend(k0, r.i0);
            }
            if (k1 < 0) {
                k1 = 1 - k0;
                blend(k1, r.i1);
            }
            const float* top = blended[k0];
            const float* bottom = blended[k1];
            T* out = dst + i * dst_w + j0;
            // Each sum plus one half, truncated to 32 bits, its low bits stored. When every value of the row
            // lies in [-2^31, 2^31) (none is NaN), the plain conversion is that truncation, and the loop
            // becomes vector instructions; a row with any other value saturates element by element.
            float v[kBand];
            int in_int32 = 1;
            for (int j = 0; j < n; ++j) {
                const float sum = r.w0 * top[j] + r.w1 * bottom[j];
                v[j] = sum + 0.5f;
                in_int32 &= (v[j] >= -2147483648.0f) & (v[j] < 2147483648.0f);
            }
            if (in_int32) {
                for (int j = 0; j < n; ++j) out[j] = static_cast<T>(static_cast<int32_t>(v[j]));
            } else {
                for (int j = 0; j < n; ++j) out[j] = static_cast<T>(velmozel::Truncate<int32_t>(v[j]));
            }
        }
    }
}

template void ResampleGrid<uint8_t>(const uint8_t*, uint8_t*, uint16_t, uint16_t, float, float, uint16_t,
                                    uint16_t, uint16_t, uint16_t, float, float, uint16_t, uint16_t);
