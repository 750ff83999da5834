// SPDX-License-Identifier: Apache-2.0
#include "kernels/bayer/shading.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>

#include "interp/vector_forms.h"
#include "tuning/conversions.h"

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

// c ? a : b made of the bits of a and b, so that a loop of it has no branch to take. The compiler does not
// turn a select between floats into one itself: it keeps the comparison's possible floating-point exception
// behind a branch, and a loop with a branch does not become vector instructions.
inline float Select(bool c, float a, float b) {
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    const uint32_t m = 0u - static_cast<uint32_t>(c);
    const uint32_t r = (x & m) | (y & ~m);
    float f;
    std::memcpy(&f, &r, sizeof f);
    return f;
}

// ScaledGainCode without branches, so that a loop of it becomes vector instructions: the gain limited below
// by 1.0 (NaN becomes 1.0, as `gain > 1.0f` is false for it), less one, times the unit, in single precision.
// ScaledGainCode then adds one half in double precision and truncates, saturating to 0 .. 65535 (NaN to 0).
// For the scaled value s (at least 0, infinite, or NaN when the unit is infinite) that is: 0 for NaN; 65535
// from s = 65534.5 on; else floor(s) + 1 when the fraction s - floor(s) is at least one half, floor(s)
// otherwise. Here s is limited to 0 .. 65535 (NaN to 0) in single precision, which changes none of these
// results, floor(s) is its truncation, and s - floor(s) is exact in single precision (both lie within a
// factor of two of each other, or floor(s) is 0), so the comparison with one half is exact.
inline uint16_t GainCodeOf(float gain, float unit) {
    const float at_least_unity = Select(gain > 1.0f, gain, 1.0f);
    const float scaled = (at_least_unity - 1.0f) * unit;
    float s = Select(scaled > 0.0f, scaled, 0.0f);
    s = Select(s < 65535.0f, s, 65535.0f);
    const int32_t whole = static_cast<int32_t>(s);
    const float fraction = s - static_cast<float>(whole);
    return static_cast<uint16_t>(whole + static_cast<int32_t>(fraction >= 0.5f));
}

// A band of table columns (every table the kernel takes), rounded up to whole vectors of 16 floats (the
// widest fixed-width form's; SVE's loops run their last columns under a predicate), so that the loop of
// RowCodes has no columns left over to compute one at a time.
constexpr unsigned kPaddedBand = (VelmoZelShadingCorrection::kMaxTableWidth + 15) / 16 * 16;

// The codes of the entries of one table row whose columns all lie between two source columns, from the four
// source entries around each (`corners`: s[iy][ix], s[iy][ix + 1], s[iy + 1][ix], s[iy + 1][ix + 1] per
// column) and the row's weights: EntryGain's operations, in its order and precision, a column at a time in
// a loop the compiler turns into vector instructions of every width the function calling it is compiled for.
// The build passes -ffp-contract=off, so nothing is fused and every width gives the scalar code's bits.
[[gnu::always_inline]] inline void RowCodes(float const (*corners)[kPaddedBand], const float* tx,
                                            const float* one_less_tx, float ty, float unit, unsigned n,
                                            uint16_t* out) {
    const float wy0 = 1.0f - ty;
    for (unsigned k = 0; k < n; ++k) {
        // The weights (1 - tx)(1 - ty), tx (1 - ty), (1 - tx) ty and tx ty, the corners summed left to right.
        const float gain = one_less_tx[k] * wy0 * corners[0][k] + tx[k] * wy0 * corners[1][k] +
                           one_less_tx[k] * ty * corners[2][k] + tx[k] * ty * corners[3][k];
        out[k] = GainCodeOf(gain, unit);
    }
}

// RowCodes compiled once per vector form (vector_forms.h).
using RowCodesFunction = void (*)(float const (*)[kPaddedBand], const float*, const float*, float, float,
                                  unsigned, uint16_t*);
[[gnu::flatten]] void RowCodesForAnyProcessor(float const (*corners)[kPaddedBand], const float* tx,
                                              const float* one_less_tx, float ty, float unit, unsigned n,
                                              uint16_t* out) {
    RowCodes(corners, tx, one_less_tx, ty, unit, n, out);
}
#if defined(__x86_64__)
[[gnu::flatten, VELMOZEL_TARGET_AVX2]] void RowCodesForAvx2(float const (*corners)[kPaddedBand],
                                                            const float* tx, const float* one_less_tx,
                                                            float ty, float unit, unsigned n, uint16_t* out) {
    RowCodes(corners, tx, one_less_tx, ty, unit, n, out);
}
[[gnu::flatten, VELMOZEL_TARGET_AVX512]] void RowCodesForAvx512(float const (*corners)[kPaddedBand],
                                                                const float* tx, const float* one_less_tx,
                                                                float ty, float unit, unsigned n,
                                                                uint16_t* out) {
    RowCodes(corners, tx, one_less_tx, ty, unit, n, out);
}
const RowCodesFunction kRowCodesPerForm[] = {RowCodesForAnyProcessor, RowCodesForAvx2, RowCodesForAvx512};
#elif defined(__aarch64__)
[[gnu::flatten, VELMOZEL_TARGET_SVE]] void RowCodesForSve(float const (*corners)[kPaddedBand],
                                                          const float* tx, const float* one_less_tx, float ty,
                                                          float unit, unsigned n, uint16_t* out) {
    RowCodes(corners, tx, one_less_tx, ty, unit, n, out);
}
const RowCodesFunction kRowCodesPerForm[] = {RowCodesForAnyProcessor, RowCodesForSve};
#else
const RowCodesFunction kRowCodesPerForm[] = {RowCodesForAnyProcessor};
#endif

RowCodesFunction RowCodesOf(VectorForm form) {
    return FormOf(form, kRowCodesPerForm);
}

// The most grids resampled in one pass: the four of a frame.
constexpr int kMaxGrids = 4;

// Resamples `count` gain grids of one size and spacing onto `count` tables of one geometry (ResampleGrid for
// each). The entries of every table at one position come from the same source positions with the same
// weights, so the positions and weights are worked out once for all of them.
void ResampleGrids(VectorForm form, const float* const* srcs, uint16_t* const* dsts, int count,
                   unsigned short frac_bits, unsigned short src_width, unsigned short src_height,
                   float step_x, float step_y, unsigned short table_width, unsigned short table_height,
                   unsigned short block_width, unsigned short block_height, float scale_y, float scale_x,
                   unsigned short offset_y, unsigned short offset_x) {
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
    // Most entries lie between two source rows and two source columns. Those are computed a row at a time
    // (RowCodes) from their source entries, gathered once per source row, in whole vectors: the columns
    // past the band's up to the next multiple of 16 are computed from zeros and not stored. The other
    // entries are computed one at a time.
    float tx[kPaddedBand] = {};
    float one_less_tx[kPaddedBand] = {};
    // Per grid: s[iy][ix], s[iy][ix + 1], s[iy + 1][ix] and s[iy + 1][ix + 1] of each column.
    float corners[kMaxGrids][4][kPaddedBand] = {};
    uint16_t codes[kPaddedBand];
    bool inside[kBand];  // the column lies between two source columns
    const RowCodesFunction row_codes = RowCodesOf(form);
    for (unsigned c0 = 0; c0 < table_width; c0 += kBand) {
        const unsigned n = std::min<unsigned>(table_width - c0, kBand);  // columns of the band
        bool any_outside = false;
        for (unsigned k = 0; k < n; ++k) {
            const float fx = (static_cast<float>(c0 + k) * static_cast<float>(block_width) / scale_x +
                              static_cast<float>(offset_x)) /
                             step_x;
            // A position before the first row or column (only with negative scales or steps) extrapolates
            // from the first two the same way.
            const int ix = std::max(velmozel::Truncate<int>(fx), 0);
            columns[k] = ColumnPosition{ix, fx - static_cast<float>(ix)};
            inside[k] = ix <= static_cast<int>(W) - 2;
            any_outside = any_outside || !inside[k];
            tx[k] = columns[k].tx;
            one_less_tx[k] = 1.0f - columns[k].tx;
        }
        int gathered_row = -1;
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
            if (iy > last_row - 1) {
                // Past the last row.
                for (unsigned k = 0; k < n; ++k) scalar(k);
                continue;
            }
            if (iy != gathered_row) {
                for (int g = 0; g < count; ++g) {
                    const float* s0 = srcs[g] + static_cast<size_t>(iy) * W;
                    const float* s1 = s0 + W;
                    for (unsigned e = 0; e < n; ++e) {
                        // A column outside takes zeros here; the row's code for it is replaced below.
                        const int ix = columns[e].ix;
                        corners[g][0][e] = inside[e] ? s0[ix] : 0.0f;
                        corners[g][1][e] = inside[e] ? s0[ix + 1] : 0.0f;
                        corners[g][2][e] = inside[e] ? s1[ix] : 0.0f;
                        corners[g][3][e] = inside[e] ? s1[ix + 1] : 0.0f;
                    }
                }
                gathered_row = iy;
            }
            const unsigned padded = (n + 15) / 16 * 16;
            for (int g = 0; g < count; ++g) {
                row_codes(corners[g], tx, one_less_tx, ty, unit, padded, codes);
                std::memcpy(dsts[g] + row, codes, n * sizeof(uint16_t));
            }
            // Past the last column.
            if (any_outside)
                for (unsigned k = 0; k < n; ++k)
                    if (!inside[k]) scalar(k);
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
    if (!configured) {
        const sensor_frame_params* fp = rt.frame_params;
        if (fp == nullptr || fp->h_scaling_den == 0 || fp->v_scaling_den == 0)
            Lacks(velmozel::KernelNeed::kFrameParams, true);
        if (rt.resolution == nullptr) Lacks(velmozel::KernelNeed::kResolution, true);
    }
    CopyShadingCorrectionConfig();
}

void VelmoZelShadingCorrection::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt,
                                          Zel_Defaults&, zel_output* out, xo_cp_output*) {
    // A record written from outside (the multi-pipe facade copies the first pipe's record into the second's)
    // no longer holds the tables last_resolution describes: the facade then calls ForgetLastResolution
    // through VelmoZelImpl::OnMainConfigCopied.
    if (!CalcDynamicShadingParams(params, rt)) {
        out->shd = nullptr;
        const sensor_frame_params* fp = rt.frame_params;
        if (params.cmc == nullptr) Lacks(velmozel::KernelNeed::kCharacterisation, true);
        if (params.cmc != nullptr && params.cmc->cmc_general == nullptr)
            Lacks(velmozel::KernelNeed::kGeneral, true);
        if (fp == nullptr || fp->h_scaling_den == 0 || fp->v_scaling_den == 0)
            Lacks(velmozel::KernelNeed::kFrameParams, true);
        return;
    }
    if (rt.resolution == nullptr) Lacks(velmozel::KernelNeed::kResolution, false);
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
        Lacks(velmozel::KernelNeed::kShadingGrids, false);
        *gain_precision = 0;
        for (uint16_t* table : {table_52, table_8082, table_16112, table_24142})
            SetDefaultGrid(table, 10, tw, th);
        ForgetLastResolution();
        return;
    }

    if (sp->grid_update == 0 && has_last_resolution_ &&
        std::memcmp(res, &last_resolution_, sizeof(last_resolution_)) == 0)
        return;
    if (sp->grid_height < 2 || sp->grid_width < 2) {
        Lacks(velmozel::KernelNeed::kShadingGrids, false);
        return;
    }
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
    ResampleGrids(WidestVectorForm(), grids, tables, kMaxGrids, static_cast<unsigned short>(frac_bits),
                  sp->grid_width, sp->grid_height, step_x, step_y, tw, th, block_width, block_height, scale_y,
                  scale_x, res->input_top, res->input_left);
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
                                             unsigned short offset_y, unsigned short offset_x,
                                             VectorForm form) {
    ResampleGrids(form, &src, &dst, 1, frac_bits, src_width, src_height, step_x, step_y, table_width,
                  table_height, block_width, block_height, scale_y, scale_x, offset_y, offset_x);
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
