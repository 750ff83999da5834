// SPDX-License-Identifier: Apache-2.0
#include "kernels/bayer/obg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tuning/conversions.h"

// Sizes a grid of 16-pixel cells and fills one table per channel with a single value. The
// constructor runs Reset, which sizes the grid from the scaled crop and clears the cells;
// Configure sizes it anew from the output resolution and writes doubled black levels. Both store
// the grid size in the record before calling FillTables, which reads it from there, then publish
// the record and snapshot it. When an input they need is missing they publish null and report the
// lack.
VelmoZelOBG::VelmoZelOBG(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                         xo_css_m7_obgrid_kernel_config* cfg, zel_output* out)
    : cfg_(cfg) {
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelOBG::~VelmoZelOBG() = default;

void VelmoZelOBG::Reset(const zel_parameters&, OrlaZelRuntimeParams rt, Zel_Defaults&, zel_output* out,
                        xo_cp_output*) {
    const sensor_frame_params* fp = rt.frame_params;
    if (cfg_ != nullptr && fp != nullptr && fp->h_scaling_den != 0 && fp->v_scaling_den != 0) {
        // The scaled sensor crop, then the stream's down-scaling when its input size is known.
        uint32_t d = static_cast<uint32_t>(fp->h_scaling_num) * fp->cropped_width / fp->h_scaling_den;
        uint32_t e = static_cast<uint32_t>(fp->v_scaling_num) * fp->cropped_height / fp->v_scaling_den;
        const stream_resolution* res = rt.resolution;
        // A zero input size would be a division by zero below, so the crop size then stands
        // without down-scaling.
        if (res != nullptr && res->input_width != 0 && res->input_height != 0) {
            const float h_scale =
                static_cast<float>(res->output_width) / static_cast<float>(res->input_width);
            const float v_scale =
                static_cast<float>(res->output_height) / static_cast<float>(res->input_height);
            d = velmozel::Truncate<uint32_t>(static_cast<float>(d) * h_scale);
            e = velmozel::Truncate<uint32_t>(static_cast<float>(e) * v_scale);
        }
        cfg_->cell_size = kCellSize;
        cfg_->grid_width =
            std::min(velmozel::Truncate<uint32_t>(ceilf(static_cast<float>(d) * 0.0625f)), kMaxGridWidth);
        // A partly covered cell counts as a whole one: a scaled height of 1080 gives 67.5, hence
        // 68 rows.
        cfg_->grid_height =
            std::min(velmozel::Truncate<uint32_t>(ceilf(static_cast<float>(e) * 0.0625f)), kMaxGridHeight);
        cfg_->reserved_0[0] = 0;
        cfg_->reserved_0[1] = 0;
        const int16_t zero[4] = {0, 0, 0, 0};
        FillTables(zero);
        out->obgrid = cfg_;
    } else {
        out->obgrid = nullptr;
        Lacks(velmozel::KernelNeed::kFrameParams, true);
    }
    CopyOBGConfig();
}

void VelmoZelOBG::Configure(const zel_parameters&, OrlaZelRuntimeParams rt, Zel_Defaults&, zel_output* out,
                            xo_cp_output*) {
    const sensor_frame_params* fp = rt.frame_params;
    const stream_resolution* res = rt.resolution;
    if (cfg_ == nullptr || fp == nullptr || fp->v_scaling_den == 0 || res == nullptr) {
        out->obgrid = nullptr;
        if (fp == nullptr || fp->v_scaling_den == 0) Lacks(velmozel::KernelNeed::kFrameParams, true);
        if (res == nullptr) Lacks(velmozel::KernelNeed::kResolution, true);
        return;
    }
    // Half the output size in 16-pixel cells, plus a border cell.
    cfg_->cell_size = kCellSize;
    // An output width of 1920 gives 60 + 1 = 61 columns; a height of 1080 gives 34.75, rounded up
    // to 35 rows.
    cfg_->grid_width = std::min(
        velmozel::Truncate<uint32_t>(ceilf(static_cast<float>(res->output_width) * 0.0625f * 0.5f + 1.0f)),
        kMaxGridWidth);
    cfg_->grid_height = std::min(
        velmozel::Truncate<uint32_t>(ceilf(static_cast<float>(res->output_height) * 0.0625f * 0.5f + 1.0f)),
        kMaxGridHeight);
    cfg_->reserved_0[0] = 0;
    cfg_->reserved_0[1] = 0;
    int16_t value[4] = {0, 0, 0, 0};
    // Missing colour parameters do not withdraw the record: the grid is still published, with zero
    // in its cells.
    if (rt.color_params == nullptr) Lacks(velmozel::KernelNeed::kColorParams, false);
    if (rt.color_params != nullptr) {
        for (int k = 0; k < 4; ++k) {
            // Twice the truncated black level, kept inside the 16-bit range.
            const int32_t bl = velmozel::Truncate<int32_t>(rt.color_params->black_level.channel[k]);
            // Doubling in 64 bits cannot overflow before the limit applies: a level of 64.9
            // becomes 128, one of 20000 becomes 32767.
            value[k] = velmozel::SaturateInt<int16_t>(static_cast<int64_t>(bl) * 2);
        }
    }
    FillTables(value);
    out->obgrid = cfg_;
    CopyOBGConfig();
}

void VelmoZelOBG::FillTables(int16_t const value[4]) {
    int16_t* const tables[4] = {cfg_->table_0, cfg_->table_1, cfg_->table_2, cfg_->table_3};
    const uint32_t used = cfg_->grid_width * cfg_->grid_height;
    // The entry count is enough to compare, whatever the shape, because a table's used cells are
    // all alike: 60 x 35 and 70 x 30 both use 2100. The byte count is taken from filled_value_
    // since value is really a pointer here.
    if (filled_ && used == filled_entries_ && std::memcmp(value, filled_value_, sizeof(filled_value_)) == 0)
        return;
    for (int k = 0; k < 4; ++k)
        for (uint32_t i = 0; i < used; ++i) tables[k][i] = value[k];
    filled_ = true;
    filled_entries_ = used;
    std::memcpy(filled_value_, value, sizeof(filled_value_));
}

bool VelmoZelOBG::IsDiffOBG() {
    return true;
}

bool VelmoZelOBG::CopyOBGConfig() {
    if (cfg_ == nullptr) return false;
    last_ = *cfg_;
    return true;
}
