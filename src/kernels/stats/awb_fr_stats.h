// SPDX-License-Identifier: Apache-2.0
#pragma once

// AWB filter-response statistics: one symmetric filter of six coefficients with its normalisation shift and a
// companion value, from tuning block 37, on the grid the engine plans. The record is handed over only by
// Reset; Configure updates it in place and hands over nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_stats.h"

class VELMOZEL_API VelmoZelAWBFRStats : public VelmoZelBlock {
  public:
    VelmoZelAWBFRStats(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                       xo_css_m7_awb_fr_kernel_config* cfg, zel_output* out);
    ~VelmoZelAWBFRStats() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // Coefficients and companion value from the defaults, shift over the full symmetric filter. Always true.
    bool CalcStaticAWBFRparams(Zel_Defaults& defaults);
    // The tuned fields, shift over the six coefficients taken once. Always true.
    bool CalcDynamicAWBFRparams(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                OrlaZelRuntimeParams rt, Zel_Defaults& defaults, int use_ind);
    bool CalcAWBFRDomain(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines, int param_id,
                         OrlaZelRuntimeParams rt, int use_ind, Type out_type, void* out, size_t out_bytes);
    bool CopyAWBFRConfig();
    bool IsDiffAWBFR();

  private:
    xo_css_m7_awb_fr_kernel_config* cfg_;
    xo_css_m7_awb_fr_kernel_config copy_;
};
