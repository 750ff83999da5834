// SPDX-License-Identifier: Apache-2.0
#pragma once

// AF statistics: two filters of twelve coefficients with their normalisation shifts and four control values,
// from tuning block 13, on the AF grid the engine plans. The record is handed over only while that grid plan
// is valid. A coefficient set that stops being tuned keeps its last tuned values until the next Reset.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_stats.h"

class VELMOZEL_API VelmoZelAFStats : public VelmoZelBlock {
  public:
    VelmoZelAFStats(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                    xo_css_m7_af_kernel_config* cfg, zel_output* out);
    ~VelmoZelAFStats() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // Filters and controls from the defaults, then both shifts; grid and enable untouched. Always true.
    bool CalcStaticAFConfig(Zel_Defaults& defaults, xo_css_m7_af_kernel_config& cfg);
    // The tuned fields, then both shifts recomputed. Always true.
    bool CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                 OrlaZelRuntimeParams rt, Zel_Defaults& defaults, int use_ind,
                                 xo_css_m7_af_kernel_config& cfg);
    bool CalcAFDomain(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines, int param_id,
                      OrlaZelRuntimeParams rt, int use_ind, Type out_type, void* out, size_t out_bytes);
    bool CopyAFConfig();
    bool IsDiffAF();

    // Normalisation shift of one filter: log2 of its weighted coefficient sum, rounded, limited to 7..14.
    static uint8_t CalcFilterShift(const uint8_t coeffs[12]);

  private:
    xo_css_m7_af_kernel_config* cfg_;
    xo_css_m7_af_kernel_config copy_;
};
