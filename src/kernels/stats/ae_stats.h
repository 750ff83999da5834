// SPDX-License-Identifier: Apache-2.0
#pragma once

// AE statistics: white-balance gains from the AWB result, a 4 x 4 conversion matrix from the frame's colour
// matrix and the luma coefficients of the colour-space tuning (block 22), and a weight map resampled from the
// AE algorithm's weight grid onto the AE grid the engine plans. The luma row and the weight map carry over
// from frame to frame while their inputs are missing.

#include <cstdint>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_stats.h"

class VELMOZEL_API VelmoZelAEStats : public VelmoZelBlock {
  public:
    VelmoZelAEStats(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                    xo_css_m7_ae_kernel_config* cfg, zel_output* out);
    ~VelmoZelAEStats() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // Unit gains, identity matrix, every weight 1. Always true.
    bool CalcStaticAEConfig(xo_css_m7_ae_kernel_config& cfg);
    // Conversion matrix and gains of the record for this frame. Always true.
    bool CalcDynamicWeights(std::vector<CPFF*> const& cpffs, OrlaZelRuntimeParams rt, int use_ind,
                            Array2DInterpMachine const& machines);
    // Resamples a src_width x src_height weight grid covering the frame onto the record's grid into `dst`
    // (room for the record's grid). Nothing happens without a resolution, or with a grid of fewer than two
    // rows or columns.
    void CalcDynamicCrop(OrlaZelRuntimeParams rt, uint8_t* dst, const uint8_t* src, uint16_t src_width,
                         uint16_t src_height);
    bool CopyAEConfig();
    bool IsDiffAE();

  private:
    xo_css_m7_ae_kernel_config* cfg_;
    xo_css_m7_ae_kernel_config copy_;
};
