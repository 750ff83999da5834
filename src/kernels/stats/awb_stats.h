// SPDX-License-Identifier: Apache-2.0
#pragma once

// AWB statistics: four per-channel thresholds and a control value from tuning block 12, on the grid the
// engine plans. The record is handed over only while that grid plan is valid.

#include <cstddef>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_stats.h"

class VELMOZEL_API VelmoZelAWBStats : public VelmoZelBlock {
  public:
    VelmoZelAWBStats(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                     xo_css_m7_awb_kernel_config* cfg, zel_output* out);
    ~VelmoZelAWBStats() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // Thresholds and mode from the defaults, enable set. Always true.
    bool CalcStaticAWBConfig(Zel_Defaults& defaults, xo_css_m7_awb_kernel_config& cfg);
    // The tuned fields, each falling back on its default; the grid fields are not touched. Always true.
    bool CalcDynamicAWBConfig(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                              Zel_Defaults& defaults, OrlaZelRuntimeParams rt, int use_ind,
                              xo_css_m7_awb_kernel_config& cfg);
    bool CalcStatAWBDomain(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                           int param_id, OrlaZelRuntimeParams rt, int use_ind, Type out_type, void* out,
                           size_t out_bytes);
    bool CopyAWBConfig();
    bool IsDiffAWB();

  private:
    xo_css_m7_awb_kernel_config* cfg_;
    xo_css_m7_awb_kernel_config copy_;
};
