// SPDX-License-Identifier: Apache-2.0
#pragma once

// Bayer noise reduction: white-balance gains, gain-scaled channel values, the optical centre with its radial
// shift, and the tuned filter parameters of tuning block 17 with per-field defaults.

#include <cstddef>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_bayer.h"

class VELMOZEL_API VelmoZelBNR : public VelmoZelBlock {
  public:
    VelmoZelBNR(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                xo_css_m7_bnr_kernel_config* cfg, zel_output* out);
    ~VelmoZelBNR() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // The static part of Reset (defaults, fixed curve, cleared gains) into `cfg`. Always true.
    bool CalcStaticBnrConfig(Zel_Defaults& defaults, xo_css_m7_bnr_kernel_config* cfg);
    // White-balance gains from the AWB results (neutral without them).
    void CalcWBGains(const xo_ume_awb_results* awb, bnr_public_config_wb_gains_config_t* gains);
    // wb_total_gain from the record's wb_gains and the frame's analog gain.
    void CalcDynamicWBParams(OrlaZelRuntimeParams rt);
    // Optical centre, squared distances and radial shift from the frame's output resolution.
    void CalcCroppingParameters(OrlaZelRuntimeParams rt);
    // The tuned fields of block 17, each falling back on its default. Always true.
    bool CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                 Zel_Defaults& defaults, OrlaZelRuntimeParams rt, int use_ind);
    bool CalcBNRDomain(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines, int param_id,
                       OrlaZelRuntimeParams rt, int use_ind, Type out_type, void* out, size_t out_bytes);
    // Moves weight between the three blend weights by a low-light strength factor.
    void AdjustDenoise(float factor);
    bool IsDiffBNR();
    bool CopyBnrConfig();

  private:
    xo_css_m7_bnr_kernel_config* cfg_;
    xo_css_m7_bnr_kernel_config copy_;
};
