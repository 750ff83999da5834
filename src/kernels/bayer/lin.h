// SPDX-License-Identifier: Apache-2.0
#pragma once

// Linearization: one 65-entry correction curve per Bayer channel, tuned (block 10) or from the defaults, then
// scaled by 1023 over the sensor's saturation level less the frame's black level.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_bayer.h"

class VELMOZEL_API VelmoZelLin : public VelmoZelBlock {
  public:
    static constexpr int kCurveSize = 65;

    VelmoZelLin(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                xo_css_m7_lin_kernel_config* cfg, zel_output* out);
    ~VelmoZelLin() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // The four default curves.
    bool CalcStaticLinConfig(Zel_Defaults& defaults, xo_css_m7_lin_kernel_config& cfg);
    // Parameters 0 (GR), 3 (GB), 1 (R), 2 (B) of block 10, each 65 unsigned 16-bit values shifted right by 5;
    // a missing curve is the default curve of that channel.
    bool CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                 Zel_Defaults& defaults, OrlaZelRuntimeParams const& rt, int use_ind);
    bool CalcLINDomain(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines, int param_id,
                       OrlaZelRuntimeParams const& rt, int use_ind, Type out_type, void* out,
                       size_t out_bytes);

    // dst[i] = src[i] >> 5 for the 65 entries.
    static void ConvertParamPrecision(const uint16_t* src, int16_t* dst);
    // Rescales one curve in place: entry x factor, add one half and truncate, limited to -2048..2047.
    static void UpdateLinTable(float factor, int16_t* curve);
    // Rescales the four curves by 1023 / (saturation level - black level), levels picked by colour order.
    // A null black level subtracts nothing.
    void ApplySaturationLevel(uint16_t color_order, const cmc_saturation_level_t* saturation,
                              const xo_ume_color_channels* black_level);

    bool IsDiffLin();
    bool CopyLinConfig();

  private:
    xo_css_m7_lin_kernel_config* cfg_;
    xo_css_m7_lin_kernel_config last_{};
};
