// SPDX-License-Identifier: Apache-2.0
#pragma once

// RGB-IR weight maps (libVelmoZelVek only): the caller's three infrared weight maps, resampled bilinearly
// onto the kernel's grid of 64-pixel cells over the half-resolution image. No tuning.

#if VELMOZEL_VEK

#include <cstdint>

#include "interp/velmozel_block.h"
#include "velmozel/records_bayer.h"

// Resamples one source map (source_width x source_height values, row by row) onto destination_width x
// destination_height values written row by row. The sample step is the ratio of the sizes; a sample one past
// the last source column or row repeats that edge value, so nothing outside the source map is read. Nothing
// is written when either size is zero or a pointer is null.
VELMOZEL_API void Bilinear_Interpolation(const uint16_t* source, uint16_t* destination, uint16_t source_width,
                                         uint16_t source_height, uint16_t destination_width,
                                         uint16_t destination_height);

class VELMOZEL_API Vek_Zel_RGBIR : public VelmoZelBlock {
  public:
    static constexpr uint32_t kMaxMapWidth = 17;
    static constexpr uint32_t kMaxMapHeight = 10;
    static constexpr uint16_t kWidthLimit = 2050;   // output widths below this fit 17 grid columns
    static constexpr uint16_t kHeightLimit = 1154;  // output heights below this fit 10 grid rows
    static constexpr uint16_t kFixed512 = 512;

    Vek_Zel_RGBIR(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                  xo_css_m7_rgbir_kernel_config* cfg, zel_output* out);
    ~Vek_Zel_RGBIR() override;

    // Per frame: the infrared level, the grid size and the three resampled maps; without usable maps the
    // record is withdrawn for the frame (null rgbir) and keeps its contents.
    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    // The default record, published.
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // True when the frame has colour parameters with weight maps of at most 17 x 10 values (none of them
    // empty, all three present) and an output resolution below 2050 x 1154.
    static bool IsInputParamValid(OrlaZelRuntimeParams rt);
    // Grid of 64-pixel cells over width x height, plus one column and one row.
    static void CalculateIRWeightMapSize(uint16_t width, uint16_t height, uint16_t* grid_width,
                                         uint16_t* grid_height);
    // Resamples the three maps into the record with the grid size already stored in it.
    void ScaleIRWeightMap(const xo_ume_ir_weight_t* ir_weight);

  private:
    xo_css_m7_rgbir_kernel_config* cfg_;
};

#endif  // VELMOZEL_VEK
