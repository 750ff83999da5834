// SPDX-License-Identifier: Apache-2.0
#pragma once

// Advanced noise reduction: three tuned transform planes with scaled beta coefficients, the stitch pyramid
// and the optical centre of the output image.

#include <cstddef>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_bayer.h"

class VELMOZEL_API VelmoZelANR : public VelmoZelBlock {
  public:
    VelmoZelANR(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                xo_css_m7_anr_kernel_config* cfg, zel_output* out);
    ~VelmoZelANR() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // Everything but the centre from the defaults, then the beta scaling.
    bool CalcStaticANRConfig(Zel_Defaults& defaults);
    // Every tuned field from the ANR tuning, each falling back on its default, then the beta scaling.
    bool CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                 Zel_Defaults& defaults, OrlaZelRuntimeParams rt, int use_ind);
    // Multiplies the twelve beta coefficients by beta_scale / 64.
    void CalculateBetaCoefficient();
    // The optical centre, its squared distances and the radial shift from the output resolution.
    void CalcCroppingParameters(OrlaZelRuntimeParams const& rt);

    bool IsDiffANR() const { return true; }
    bool CopyAnrConfig();

  private:
    // The multiplication itself.
    void ScaleBetas();

    xo_css_m7_anr_kernel_config* cfg_;
    xo_css_m7_anr_kernel_config copy_;
};
