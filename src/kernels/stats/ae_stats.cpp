// SPDX-License-Identifier: Apache-2.0
#include "kernels/stats/ae_stats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernels/stats/resample_grid.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"
#include "tuning/conversions.h"

using velmozel::Clamp;
using velmozel::Truncate;

namespace {

constexpr int kWeightsWidth = 32;  // the weight map holds 32 x 24 cells
constexpr int kWeightsHeight = 24;

// Nearest integer: add 0.5 (or -0.5 below zero) in double precision, truncate toward zero.
int32_t Nearest(double x) {
    return x >= 0.0 ? Truncate<int32_t>(x + 0.5) : Truncate<int32_t>(x - 0.5);
}

// A matrix entry in 1/128, limited to -512..512.
int16_t MatrixEntry(float value) {
    return static_cast<int16_t>(Clamp(Nearest(static_cast<double>(value * 128.0f)), -512, 512));
}

// A channel gain in 1/256, limited to 256..1280; a product that is not finite, is negative or does not fit a
// signed 32-bit integer gives 256.
uint16_t GainEntry(float product) {
    const double x = static_cast<double>(product);
    if (!std::isfinite(x) || x < 0.0 || x >= 2147483647.5) return 256;
    return static_cast<uint16_t>(Clamp(Nearest(x), 256, 1280));
}

uint16_t BlockSide(uint8_t log2) {
    return static_cast<uint16_t>(1u << log2);
}

}  // namespace

VelmoZelAEStats::VelmoZelAEStats(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                                 xo_css_m7_ae_kernel_config* cfg, zel_output* out)
    : cfg_(cfg), copy_{} {
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelAEStats::~VelmoZelAEStats() = default;

bool VelmoZelAEStats::CalcStaticAEConfig(xo_css_m7_ae_kernel_config& cfg) {
    for (uint16_t& g : cfg.wb_gains) g = 256;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) cfg.conversion_matrix[r][c] = r == c ? 128 : 0;
    std::memset(cfg.weights, 1, sizeof cfg.weights);
    return true;
}

void VelmoZelAEStats::Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& /*defaults*/,
                            zel_output* out, xo_cp_output* /*cp*/) {
    CalcStaticAEConfig(*cfg_);
    const stream_resolution* res = rt.resolution;
    if (params.ae_grid_valid && res != nullptr && res->output_width != 0 && res->output_height != 0) {
        // A uniform 32 x 24 map laid over the frame.
        uint8_t ones[kWeightsWidth * kWeightsHeight];
        std::memset(ones, 1, sizeof ones);
        const float cell_w = static_cast<float>(res->output_width) * 0.03125f;
        const float cell_h = static_cast<float>(res->output_height) / 24.0f;
        ResampleGrid<uint8_t>(ones, cfg_->weights, kWeightsWidth, kWeightsHeight, cell_w, cell_h,
                              cfg_->grid_width, cfg_->grid_height, BlockSide(cfg_->block_width_log2),
                              BlockSide(cfg_->block_height_log2), 1.0f, 1.0f, cfg_->y_start, cfg_->x_start);
        cfg_->enable = 1;
        out->ae = cfg_;
    } else {
        out->ae = nullptr;
        Lacks(res == nullptr ? velmozel::KernelNeed::kResolution : velmozel::KernelNeed::kStatisticsGrid,
              true);
    }
    CopyAEConfig();
}

void VelmoZelAEStats::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt,
                                Zel_Defaults& /*defaults*/, zel_output* out, xo_cp_output* /*cp*/) {
    const int use_ind = CalcFrameUseInd(rt.frame_use);
    CalcDynamicWeights(params.cpffs, rt, use_ind, params.machines);

    // A weight grid without its weights counts as missing; the previous weights stay.
    const weight_grid* grid = rt.ae_weight_grid;
    if (grid != nullptr && grid->weights != nullptr)
        CalcDynamicCrop(rt, cfg_->weights, grid->weights, grid->width, grid->height);
    else
        Lacks(velmozel::KernelNeed::kAeWeightGrid, false);
    if (rt.color_params == nullptr) Lacks(velmozel::KernelNeed::kColorParams, false);
    if (rt.awb_results == nullptr) Lacks(velmozel::KernelNeed::kAwbResults, false);

    // Handed over whether or not the grid plan is valid.
    out->ae = cfg_;
    cfg_->enable = 1;
    CopyAEConfig();
}

bool VelmoZelAEStats::CalcDynamicWeights(std::vector<CPFF*> const& cpffs, OrlaZelRuntimeParams rt,
                                         int use_ind, Array2DInterpMachine const& machines) {
    static const float kIdentity[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const float* m = rt.color_params != nullptr ? &rt.color_params->color_matrix[0][0] : kIdentity;
    int16_t(&mat)[4][4] = cfg_->conversion_matrix;

    // Rows 0 to 2: the colour matrix, its middle column split over the two green channels.
    for (int row = 0; row < 3; ++row) {
        mat[row][0] = MatrixEntry(m[3 * row + 0]);
        mat[row][1] = MatrixEntry(m[3 * row + 1] / 2.0f);
        mat[row][2] = MatrixEntry(m[3 * row + 1] / 2.0f);
        mat[row][3] = MatrixEntry(m[3 * row + 2]);
    }

    // Row 3: luma through the colour matrix, with the luma coefficients of the colour-space tuning.
    int16_t luma[16] = {};
    TunedReads reads(Frame(), TunedReader::kAe, cpffs, machines, rt, use_ind);
    if (reads.Read(0, luma) == ReadOutcome::kTuned) {
        const float y0 = static_cast<float>(luma[0]) / 16384.0f;
        const float y1 = static_cast<float>(luma[1]) / 16384.0f;
        const float y2 = static_cast<float>(luma[2]) / 16384.0f;
        const float a = m[0] * y0 + m[3] * y1 + m[6] * y2;
        const float b = m[1] * y0 + m[4] * y1 + m[7] * y2;
        const float c = m[2] * y0 + m[5] * y1 + m[8] * y2;
        mat[3][0] = MatrixEntry(a);
        mat[3][1] = MatrixEntry(b / 2.0f);
        mat[3][2] = MatrixEntry(b / 2.0f);
        mat[3][3] = MatrixEntry(c);
    }

    // Gains: green, red, blue, green.
    const float r = rt.awb_results != nullptr ? rt.awb_results->r_per_g : 1.0f;
    const float b = rt.awb_results != nullptr ? rt.awb_results->b_per_g : 1.0f;
    const float f = std::max(std::max(r, b), 1.0f);
    const uint16_t green = GainEntry(f * 256.0f);
    cfg_->wb_gains[0] = green;
    cfg_->wb_gains[1] = GainEntry(f / r * 256.0f);
    cfg_->wb_gains[2] = GainEntry(f / b * 256.0f);
    cfg_->wb_gains[3] = green;
    return true;
}

void VelmoZelAEStats::CalcDynamicCrop(OrlaZelRuntimeParams rt, uint8_t* dst, const uint8_t* src,
                                      uint16_t src_width, uint16_t src_height) {
    const stream_resolution* res = rt.resolution;
    if (res == nullptr || res->output_width == 0 || res->output_height == 0) return;
    // Fewer than two rows or columns cannot be interpolated: the previous weights stay.
    if (src_width < 2 || src_height < 2) return;
    const float cell_w = static_cast<float>(res->output_width) / static_cast<float>(src_width);
    const float cell_h = static_cast<float>(res->output_height) / static_cast<float>(src_height);
    ResampleGrid<uint8_t>(src, dst, src_width, src_height, cell_w, cell_h, cfg_->grid_width,
                          cfg_->grid_height, BlockSide(cfg_->block_width_log2),
                          BlockSide(cfg_->block_height_log2), 1.0f, 1.0f, cfg_->y_start, cfg_->x_start);
}

bool VelmoZelAEStats::CopyAEConfig() {
    if (cfg_ == nullptr) return false;
    copy_ = *cfg_;
    return true;
}

bool VelmoZelAEStats::IsDiffAE() {
    return true;
}
