// SPDX-License-Identifier: Apache-2.0
#include "kernels/bayer/shading.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "interp/conversions.h"

static_assert(sizeof(stream_resolution) == 14, "the remembered resolution is the record's 14 bytes");

namespace {

// Sensor pixels per cell of the caller's gain grid; 1.0 when the crop or its scaling is unknown.
float GridStep(unsigned num, unsigned den, unsigned cropped, unsigned grid_size) {
    if (cropped == 0 || num == 0 || den == 0) return 1.0f;
    return static_cast<float>(num) * static_cast<float>(cropped) / static_cast<float>(den) /
           static_cast<float>(grid_size - 1);
}

// Down-scaling factor of the stream; 1.0 when either size is unknown (zero).
float StreamScale(unsigned output_size, unsigned input_size) {
    if (output_size == 0 || input_size == 0) return 1.0f;
    return static_cast<float>(output_size) / static_cast<float>(input_size);
}

// The frame's gain grids, or null when it has none. A grid pointer that is null while the grid has entries
// makes the whole set absent.
const shading_params* ShadingGrids(OrlaZelRuntimeParams const& rt) {
    const shading_params* sp = rt.shading_params;
    if (sp == nullptr) return nullptr;
    if (sp->grid_width != 0 && sp->grid_height != 0)
        for (const float* g : sp->grid)
            if (g == nullptr) return nullptr;
    return sp;
}

// Value of source row `row` at column ix + tx: interpolated between columns ix and ix + 1, or past the last
// column extrapolated from the last two.
float RowValue(const float* src, size_t width, size_t row, int ix, float tx) {
    const float* s = src + row * width;
    const int last = static_cast<int>(width) - 1;
    if (ix > last - 1) return (1.0f + tx) * s[last] - tx * s[last - 1];
    return (1.0f - tx) * s[ix] + tx * s[ix + 1];
}

// The gain of one table entry at source row iy + ty, column ix + tx: bilinear between the four source entries
// around it, or past the last row or column extrapolated from the last two.
float EntryGain(const float* src, size_t width, int last_row, int iy, float ty, int ix, float tx) {
    if (iy > last_row - 1) {
        // Past the last row: extrapolate from the last two rows.
        return -ty * RowValue(src, width, last_row - 1, ix, tx) +
               (1.0f + ty) * RowValue(src, width, last_row, ix, tx);
    }
    if (ix > static_cast<int>(width) - 2) {
        // Past the last column: extrapolate each row, then blend the rows.
        return (1.0f - ty) * RowValue(src, width, iy, ix, tx) + ty * RowValue(src, width, iy + 1, ix, tx);
    }
    const float* s0 = src + static_cast<size_t>(iy) * width;
    const float* s1 = s0 + width;
    return (1.0f - tx) * (1.0f - ty) * s0[ix] + tx * (1.0f - ty) * s0[ix + 1] + (1.0f - tx) * ty * s1[ix] +
           tx * ty * s1[ix + 1];
}

// GainCode with the unit 2^frac_bits already formed.
uint16_t ScaledGainCode(float gain, float unit) {
    const float at_least_unity = gain > 1.0f ? gain : 1.0f;
    const float scaled = (at_least_unity - 1.0f) * unit;
    return velmozel::AddHalfTruncate<uint16_t>(static_cast<double>(scaled));
}

// Where one table column falls in the source grid: the column and the weight of the next one.
struct ColumnPosition {
    int ix;
    float tx;
};

#if defined(__SSE2__)
// The codes of four gains, as ScaledGainCode computes each: the gain limited below by 1.0 (NaN becomes 1.0,
// as `gain > 1.0f` is false for it), less one, times the unit, in single precision. ScaledGainCode then adds
// one half in double precision and truncates, saturating to 0 .. 65535 (NaN to 0). For the scaled value s (at
// least 0, infinite, or NaN when the unit is infinite) that is: 0 for NaN; 65535 from s = 65534.5 on; else
// floor(s) + 1 when the fraction s - floor(s) is at least one half, floor(s) otherwise. Here s is limited to
// 0 .. 65535 (NaN to 0) in single precision, which changes none of these results, floor(s) is its truncation,
// and s - floor(s) is exact in single precision (both lie within a factor of two of each other, or floor(s)
// is 0), so the comparison with one half is exact.
inline __m128i GainCodes4(__m128 gain, __m128 unit) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 scaled = _mm_mul_ps(_mm_sub_ps(_mm_max_ps(gain, one), one), unit);
    const __m128 s = _mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(65535.0f));
    const __m128i whole = _mm_cvttps_epi32(s);
    const __m128 fraction = _mm_sub_ps(s, _mm_cvtepi32_ps(whole));
    // All bits set (-1) where the fraction is at least one half: subtracting it adds one.
    return _mm_sub_epi32(whole, _mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f))));
}

// Stores four codes of 0 .. 65535 as unsigned 16-bit values. SSE2 packs to signed 16 bits only: the codes are
// moved into the signed range, packed, and moved back.
inline void StoreCodes4(__m128i codes, uint16_t* out) {
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(codes, _mm_set1_epi32(32768)), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     _mm_xor_si128(packed, _mm_set1_epi16(static_cast<short>(0x8000))));
}
#endif

// The most grids resampled in one pass: the four of a frame.
constexpr int kMaxGrids = 4;

// Resamples `count` gain grids of one size and spacing onto `count` tables of one geometry (ResampleGrid for
// each). The entries of every table at one position come from the same source positions with the same
// weights, so the positions and weights are worked out once for all of them.
void ResampleGrids(const float* const* srcs, uint16_t* const* dsts, int count, unsigned short frac_bits,
                   unsigned short src_width, unsigned short src_height, float step_x, float step_y,
                   unsigned short table_width, unsigned short table_height, unsigned short block_width,
                   unsigned short block_height, float scale_y, float scale_x, unsigned short offset_y,
                   unsigned short offset_x) {
    const float unit = std::ldexp(1.0f, frac_bits);
    if (src_width == table_width && src_height == table_height && static_cast<float>(block_width) == step_x &&
        static_cast<float>(block_height) == step_y) {
        const size_t n = static_cast<size_t>(table_width) * table_height;
        for (int g = 0; g < count; ++g)
            for (size_t i = 0; i < n; ++i) dsts[g][i] = ScaledGainCode(srcs[g][i], unit);
        return;
    }
    // Interpolation needs two rows and two columns of source.
    if (table_width == 0 || table_height == 0 || src_width < 2 || src_height < 2) return;

    const size_t W = src_width;
    const int last_row = src_height - 1;
    // Column positions are the same on every row: they are worked out once for a band of columns (one band
    // covers every table the kernel takes).
    constexpr unsigned kBand = VelmoZelShadingCorrection::kMaxTableWidth;
    ColumnPosition columns[kBand];
#if defined(__SSE2__)
    // Most entries lie between two source rows and two source columns. Those are computed four columns at a
    // time with the operations of EntryGain, in the same order and precision: SSE2 rounds every single-
    // precision operation as the scalar code does. Their source entries are gathered once per source row.
    constexpr unsigned kChunks = (kBand + 3) / 4;
    alignas(16) float tx[4 * kChunks];
    alignas(16) float one_less_tx[4 * kChunks];
    alignas(16) float corners[kMaxGrids][4][4 * kChunks];  // s[iy][ix], s[iy][ix + 1], s[iy + 1][ix], ...
    bool inside[kBand];
    bool chunk_inside[kChunks];  // all four columns of the chunk lie between two source columns
    const __m128 unit4 = _mm_set1_ps(unit);
#endif
    for (unsigned c0 = 0; c0 < table_width; c0 += kBand) {
        const unsigned n = std::min<unsigned>(table_width - c0, kBand);  // columns of the band
        for (unsigned k = 0; k < n; ++k) {
            const float fx = (static_cast<float>(c0 + k) * static_cast<float>(block_width) / scale_x +
                              static_cast<float>(offset_x)) /
                             step_x;
            // A position before the first row or column (only with negative scales or steps) extrapolates
            // from the first two the same way.
            const int ix = std::max(velmozel::Truncate<int>(fx), 0);
            columns[k] = ColumnPosition{ix, fx - static_cast<float>(ix)};
#if defined(__SSE2__)
            inside[k] = ix <= static_cast<int>(W) - 2;
            tx[k] = columns[k].tx;
            one_less_tx[k] = 1.0f - columns[k].tx;
#endif
        }
#if defined(__SSE2__)
        for (unsigned q = 0; q < n / 4; ++q)
            chunk_inside[q] = inside[4 * q] && inside[4 * q + 1] && inside[4 * q + 2] && inside[4 * q + 3];
        int gathered_row = -1;
#endif
        for (unsigned r = 0; r < table_height; ++r) {
            const float fy = (static_cast<float>(r) * static_cast<float>(block_height) / scale_y +
                              static_cast<float>(offset_y)) /
                             step_y;
            const int iy = std::max(velmozel::Truncate<int>(fy), 0);
            const float ty = fy - static_cast<float>(iy);
            const size_t row = static_cast<size_t>(r) * table_width + c0;
            auto scalar = [&](unsigned k) {
                for (int g = 0; g < count; ++g)
                    dsts[g][row + k] = ScaledGainCode(
                        EntryGain(srcs[g], W, last_row, iy, ty, columns[k].ix, columns[k].tx), unit);
            };
            unsigned k = 0;
#if defined(__SSE2__)
            if (iy <= last_row - 1) {
                if (iy != gathered_row) {
                    for (int g = 0; g < count; ++g) {
                        const float* s0 = srcs[g] + static_cast<size_t>(iy) * W;
                        const float* s1 = s0 + W;
                        for (unsigned e = 0; e < n; ++e) {
                            if (!inside[e]) continue;
                            const int ix = columns[e].ix;
                            corners[g][0][e] = s0[ix];
                            corners[g][1][e] = s0[ix + 1];
                            corners[g][2][e] = s1[ix];
                            corners[g][3][e] = s1[ix + 1];
                        }
                    }
                    gathered_row = iy;
                }
                const __m128 wy0 = _mm_set1_ps(1.0f - ty);
                const __m128 wy1 = _mm_set1_ps(ty);
                for (; k + 4 <= n; k += 4) {
                    if (!chunk_inside[k / 4]) {
                        for (unsigned e = k; e < k + 4; ++e) scalar(e);
                        continue;
                    }
                    // The weights (1 - tx)(1 - ty), tx (1 - ty), (1 - tx) ty and tx ty of EntryGain.
                    const __m128 wx0 = _mm_load_ps(one_less_tx + k);
                    const __m128 wx1 = _mm_load_ps(tx + k);
                    const __m128 w00 = _mm_mul_ps(wx0, wy0);
                    const __m128 w01 = _mm_mul_ps(wx1, wy0);
                    const __m128 w10 = _mm_mul_ps(wx0, wy1);
                    const __m128 w11 = _mm_mul_ps(wx1, wy1);
                    for (int g = 0; g < count; ++g) {
                        // The four weighted corners, summed left to right.
                        __m128 gain = _mm_mul_ps(w00, _mm_load_ps(corners[g][0] + k));
                        gain = _mm_add_ps(gain, _mm_mul_ps(w01, _mm_load_ps(corners[g][1] + k)));
                        gain = _mm_add_ps(gain, _mm_mul_ps(w10, _mm_load_ps(corners[g][2] + k)));
                        gain = _mm_add_ps(gain, _mm_mul_ps(w11, _mm_load_ps(corners[g][3] + k)));
                        StoreCodes4(GainCodes4(gain, unit4), dsts[g] + row + k);
                    }
                }
            }
#endif
            for (; k < n; ++k) scalar(k);
        }
    }
}

}  // namespace

VelmoZelShadingCorrection::VelmoZelShadingCorrection(zel_parameters params, OrlaZelRuntimeParams rt,
                                                     Zel_Defaults& defaults, xo_css_m7_shd_kernel_config* cfg,
                                                     zel_output* out)
    : cfg_(cfg) {
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelShadingCorrection::~VelmoZelShadingCorrection() = default;

void VelmoZelShadingCorrection::Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults&,
                                      zel_output* out, xo_cp_output*) {
    // The tables are cleared, so the next frame with grids must compute them whatever its resolution.
    ForgetLastResolution();
    const bool configured = cfg_ != nullptr && CalcStaticShadingConfig(params, rt, *cfg_);
    out->shd = configured ? cfg_ : nullptr;
    CopyShadingCorrectionConfig();
}

void VelmoZelShadingCorrection::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt,
                                          Zel_Defaults&, zel_output* out, xo_cp_output*) {
    // A record written from outside (the multi-pipe facade copies the first pipe's record into the second's)
    // no longer holds the tables last_resolution describes: the facade then calls ForgetLastResolution
    // through VelmoZelImpl::OnMainConfigCopied.
    if (!CalcDynamicShadingParams(params, rt)) {
        out->shd = nullptr;
        return;
    }
    out->shd = cfg_;
    CopyShadingCorrectionConfig();
}

bool VelmoZelShadingCorrection::CalcStaticShadingConfig(zel_parameters const&, OrlaZelRuntimeParams const& rt,
                                                        xo_css_m7_shd_kernel_config& cfg) {
    cfg.enable = 1;
    cfg.gain_precision = 0;
    std::memset(reinterpret_cast<char*>(&cfg) + offsetof(xo_css_m7_shd_kernel_config, reserved), 0,
                sizeof(cfg) - offsetof(xo_css_m7_shd_kernel_config, reserved));
    const sensor_frame_params* fp = rt.frame_params;
    const stream_resolution* res = rt.resolution;
    if (fp == nullptr || fp->h_scaling_den == 0 || fp->v_scaling_den == 0 || res == nullptr) return false;
    GetGridFromRes(static_cast<unsigned short>(res->output_width + res->output_padding), res->output_height,
                   &cfg.enable, &cfg.table_width, &cfg.table_height, &cfg.block_width_log2,
                   &cfg.block_height_log2);
    cfg.table_offset_x = 0;
    cfg.table_offset_y = 0;
    return true;
}

bool VelmoZelShadingCorrection::CalcDynamicShadingParams(zel_parameters const& params,
                                                         OrlaZelRuntimeParams const& rt) {
    const sensor_frame_params* fp = rt.frame_params;
    if (cfg_ == nullptr || params.cmc == nullptr || params.cmc->cmc_general == nullptr || fp == nullptr ||
        fp->v_scaling_den == 0 || fp->h_scaling_den == 0)
        return false;
    CalcLSCGrid(rt, &cfg_->enable, &cfg_->table_width, &cfg_->table_height, &cfg_->block_width_log2,
                &cfg_->block_height_log2, &cfg_->table_offset_x, &cfg_->table_offset_y, cfg_->tables[0],
                cfg_->tables[1], cfg_->tables[2], cfg_->tables[3], &cfg_->gain_precision);
    return true;
}

void VelmoZelShadingCorrection::CalcLSCGrid(OrlaZelRuntimeParams const& rt, uint32_t* enable,
                                            uint32_t* table_width, uint32_t* table_height,
                                            uint32_t* block_width_log2, uint32_t* block_height_log2,
                                            int32_t* table_offset_x, int32_t* table_offset_y,
                                            uint16_t* table_52, uint16_t* table_8082, uint16_t* table_16112,
                                            uint16_t* table_24142, uint32_t* gain_precision) {
    const stream_resolution* res = rt.resolution;
    if (res == nullptr) return;

    GetGridFromRes(static_cast<unsigned short>(res->output_width + res->output_padding), res->output_height,
                   enable, table_width, table_height, block_width_log2, block_height_log2);
    *table_offset_x = 0;
    *table_offset_y = 0;
    const unsigned short tw = static_cast<unsigned short>(*table_width);
    const unsigned short th = static_cast<unsigned short>(*table_height);

    // Without grids every table falls back on unity gain; a table kept from an earlier frame would be stale.
    const shading_params* sp = ShadingGrids(rt);
    if (sp == nullptr) {
        *gain_precision = 0;
        for (uint16_t* table : {table_52, table_8082, table_16112, table_24142})
            SetDefaultGrid(table, 10, tw, th);
        ForgetLastResolution();
        return;
    }

    if (sp->grid_update == 0 && has_last_resolution_ &&
        std::memcmp(res, &last_resolution_, sizeof(last_resolution_)) == 0)
        return;
    if (sp->grid_height < 2 || sp->grid_width < 2) return;
    last_resolution_ = *res;
    has_last_resolution_ = true;

    const sensor_frame_params* fp = rt.frame_params;
    const float step_x =
        fp != nullptr ? GridStep(fp->h_scaling_num, fp->h_scaling_den, fp->cropped_width, sp->grid_width)
                      : 1.0f;
    const float step_y =
        fp != nullptr ? GridStep(fp->v_scaling_num, fp->v_scaling_den, fp->cropped_height, sp->grid_height)
                      : 1.0f;
    const float scale_x = StreamScale(res->output_width, res->input_width);
    const float scale_y = StreamScale(res->output_height, res->input_height);

    unsigned precision = 0;
    const int frac_bits = CalcShadingPrec(sp->grid_width, sp->grid_height, sp->grid[0], sp->grid[1],
                                          sp->grid[2], sp->grid[3], &precision);
    *gain_precision = precision;

    const unsigned short block_width = static_cast<unsigned short>(1u << *block_width_log2);
    const unsigned short block_height = static_cast<unsigned short>(1u << *block_height_log2);
    const struct {
        const float* grid;
        uint16_t* table;
    } order[] = {
        {sp->grid[3], table_16112},
        {sp->grid[2], table_24142},
        {sp->grid[1], table_52},
        {sp->grid[0], table_8082},
    };
    // One pass resamples the four (each table depends on its own grid only, so the order of the tables does
    // not matter).
    const float* grids[kMaxGrids];
    uint16_t* tables[kMaxGrids];
    for (int g = 0; g < kMaxGrids; ++g) {
        grids[g] = order[g].grid;
        tables[g] = order[g].table;
    }
    ResampleGrids(grids, tables, kMaxGrids, static_cast<unsigned short>(frac_bits), sp->grid_width,
                  sp->grid_height, step_x, step_y, tw, th, block_width, block_height, scale_y, scale_x,
                  res->input_top, res->input_left);
}

void VelmoZelShadingCorrection::GetGridFromRes(unsigned short width, unsigned short height, uint32_t* enable,
                                               uint32_t* table_width, uint32_t* table_height,
                                               uint32_t* block_width_log2, uint32_t* block_height_log2) {
    int w = velmozel::Truncate<int>(ceilf(static_cast<float>(width) / 8.0f));
    int h = velmozel::Truncate<int>(ceilf(static_cast<float>(height) / 8.0f));
    int shift_x = 3;
    int shift_y = 3;
    if (w < kMinTableWidth) {
        w = kMinTableWidth;
    } else {
        while (w > kMaxTableWidth) {
            if (shift_x == kMaxBlockLog2) {
                w = kMaxTableWidth;
            } else {
                w = w / 2 + 1;
                ++shift_x;
            }
        }
    }
    if (h < kMinTableHeight) {
        h = kMinTableHeight;
    } else {
        while (h > kMaxTableHeight) {
            if (shift_y == kMaxBlockLog2) {
                h = kMaxTableHeight;
            } else {
                h = h / 2 + 1;
                ++shift_y;
            }
        }
    }
    *enable = 1;
    *table_width = static_cast<uint32_t>(velmozel::Clamp(w, kMinTableWidth, kMaxTableWidth));
    *table_height = static_cast<uint32_t>(velmozel::Clamp(h, kMinTableHeight, kMaxTableHeight));
    *block_width_log2 = static_cast<uint32_t>(velmozel::Clamp(shift_x, kMinBlockLog2, kMaxBlockLog2));
    *block_height_log2 = static_cast<uint32_t>(velmozel::Clamp(shift_y, kMinBlockLog2, kMaxBlockLog2));
}

int VelmoZelShadingCorrection::CalcShadingPrec(unsigned width, unsigned height, const float* g0,
                                               const float* g1, const float* g2, const float* g3,
                                               unsigned* gain_precision) {
    // NaN never compares greater, so it does not raise the largest gain.
    float largest = 0.0f;
    const size_t n = static_cast<size_t>(width) * height;
    for (const float* g : {g0, g1, g2, g3}) {
        if (g == nullptr) continue;
        for (size_t i = 0; i < n; ++i)
            if (g[i] > largest) largest = g[i];
    }
    if (largest <= 4.0f) {
        *gain_precision = 0;
        return 10;
    }
    if (largest <= 8.0f) {
        *gain_precision = 1;
        return 9;
    }
    *gain_precision = 2;
    return 8;
}

uint16_t VelmoZelShadingCorrection::GainCode(float gain, unsigned short frac_bits) {
    return ScaledGainCode(gain, std::ldexp(1.0f, frac_bits));
}

void VelmoZelShadingCorrection::ResampleGrid(const float* src, unsigned short* dst, unsigned short frac_bits,
                                             unsigned short src_width, unsigned short src_height,
                                             float step_x, float step_y, unsigned short table_width,
                                             unsigned short table_height, unsigned short block_width,
                                             unsigned short block_height, float scale_y, float scale_x,
                                             unsigned short offset_y, unsigned short offset_x) {
    ResampleGrids(&src, &dst, 1, frac_bits, src_width, src_height, step_x, step_y, table_width, table_height,
                  block_width, block_height, scale_y, scale_x, offset_y, offset_x);
}

void VelmoZelShadingCorrection::SetDefaultGrid(unsigned short* table, unsigned short frac_bits,
                                               unsigned short width, unsigned short height) {
    const size_t n = static_cast<size_t>(width) * height;
    const uint16_t code = GainCode(1.0f, frac_bits);
    for (size_t i = 0; i < n; ++i) table[i] = code;
}

void VelmoZelShadingCorrection::ForgetLastResolution() {
    has_last_resolution_ = false;
}

bool VelmoZelShadingCorrection::IsDiffShadingCorrection() {
    return true;
}

bool VelmoZelShadingCorrection::CopyShadingCorrectionConfig() {
    if (cfg_ == nullptr) return false;
    last_ = *cfg_;
    return true;
}

void debugPrintLSC(unsigned short* input, unsigned short* target, unsigned short i_grid_width,
                   unsigned short i_grid_height, unsigned short i_block_width, unsigned short i_block_height,
                   unsigned short t_grid_width, unsigned short t_grid_height, unsigned short t_block_width,
                   unsigned short t_block_height, float vScale, float hScale) {
    std::ofstream file("debugPrintGrid.txt", std::ios::out | std::ios::trunc);
    file << "i_grid_width: " << i_grid_width << '\t' << "i_grid_height: " << i_grid_height << '\t'
         << "i_block_width: " << i_block_width << '\t' << "i_block_height: " << i_block_height << '\t'
         << "vScale: " << vScale << '\t' << "hScale: " << hScale << '\t' << "t_grid_width: " << t_grid_width
         << '\t' << "t_grid_height: " << t_grid_height << '\t' << "t_block_width: " << t_block_width << '\t'
         << "t_block_height: " << t_block_height << '\n';
    const struct {
        const char* title;
        const unsigned short* grid;
        unsigned short width;
        unsigned short height;
    } grids[] = {
        {"input grid: ", input, i_grid_width, i_grid_height},
        {"target grid: ", target, t_grid_width, t_grid_height},
    };
    for (const auto& g : grids) {
        file << g.title << '\n';
        if (g.grid == nullptr) continue;  // a missing grid writes no rows
        for (size_t r = 0; r < g.height; ++r) {
            for (size_t c = 0; c < g.width; ++c) file << g.grid[r * g.width + c] << '\t';
            file << '\n';
        }
    }
}
