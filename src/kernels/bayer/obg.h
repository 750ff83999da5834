// SPDX-License-Identifier: Apache-2.0
#pragma once

// Optical-black grid: 16-pixel cells with one black level per cell and Bayer channel. No tuning, no defaults.

#include <cstdint>

#include "interp/velmozel_block.h"
#include "velmozel/records_bayer.h"

class VELMOZEL_API VelmoZelOBG : public VelmoZelBlock {
  public:
    static constexpr uint32_t kCellSize = 16;
    static constexpr uint32_t kMaxGridWidth = 146;
    static constexpr uint32_t kMaxGridHeight = 110;

    VelmoZelOBG(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                xo_css_m7_obgrid_kernel_config* cfg, zel_output* out);
    ~VelmoZelOBG() override;

    // Per frame: the grid follows the output resolution, every cell of channel k holds twice the black level.
    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    // On reset: the grid follows the scaled sensor crop and the cells are cleared.
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    bool IsDiffOBG();
    bool CopyOBGConfig();

  private:
    // The first grid_width x grid_height entries of the four tables.
    void FillTables(int16_t const value[4]);

    xo_css_m7_obgrid_kernel_config* cfg_;
    xo_css_m7_obgrid_kernel_config last_{};
    // What the block last filled its tables with: only this block writes them (as the lens-shading and defect
    // tables, they keep their contents between frames), so a fill of as many entries with the same values
    // finds them filled already.
    bool filled_ = false;
    uint32_t filled_entries_ = 0;
    int16_t filled_value_[4] = {0, 0, 0, 0};
};
