// SPDX-License-Identifier: Apache-2.0
#include "kernels/stats/awb_stats.h"

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"

// Fills the AWB statistics record from defaults and tuned parameters and hands it over through
// `out` while the shared AF/AWB grid is valid. Construction runs Reset, which loads the defaults;
// each Configure then applies the tuned reads to the same caller-owned record. A by-value copy of
// the record is kept beside it.
VelmoZelAWBStats::VelmoZelAWBStats(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                                   xo_css_m7_awb_kernel_config* cfg, zel_output* out)
    : cfg_(cfg), copy_{} {
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelAWBStats::~VelmoZelAWBStats() = default;

bool VelmoZelAWBStats::CalcStaticAWBConfig(Zel_Defaults& defaults, xo_css_m7_awb_kernel_config& cfg) {
    xo_css_m7_awb_kernel_config d;
    defaults.GetAwb(&d);
    TunedReads::CopyDefaults(TunedReader::kAwb, cfg, d);
    // Set after the copy, so the record ends up enabled whatever the defaults put there.
    cfg.enable = 1;
    return true;
}

void VelmoZelAWBStats::Reset(const zel_parameters& params, OrlaZelRuntimeParams /*rt*/,
                             Zel_Defaults& defaults, zel_output* out, xo_cp_output* /*cp*/) {
    // With an invalid grid the record is left as it was: no defaults are loaded and `enable` is
    // not set, though the copy below is still taken.
    if (params.af_awb_grid_valid) {
        CalcStaticAWBConfig(defaults, *cfg_);
        out->awb = cfg_;
    } else {
        out->awb = nullptr;
        Lacks(velmozel::KernelNeed::kStatisticsGrid, true);
    }
    CopyAWBConfig();
}

void VelmoZelAWBStats::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt,
                                 Zel_Defaults& defaults, zel_output* out, xo_cp_output* /*cp*/) {
    const int use_ind = CalcFrameUseInd(rt.frame_use);
    // Updates the record before the grid is checked, so an invalid grid affects only the hand-over
    // and the copy.
    CalcDynamicAWBConfig(params.cpffs, params.machines, defaults, rt, use_ind, *cfg_);
    if (params.af_awb_grid_valid) {
        out->awb = cfg_;
        CopyAWBConfig();
    } else {
        out->awb = nullptr;
        Lacks(velmozel::KernelNeed::kStatisticsGrid, true);
    }
}

bool VelmoZelAWBStats::CalcDynamicAWBConfig(std::vector<CPFF*> const& cpffs,
                                            Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                            OrlaZelRuntimeParams rt, int use_ind,
                                            xo_css_m7_awb_kernel_config& cfg) {
    xo_css_m7_awb_kernel_config d;
    defaults.GetAwb(&d);

    TunedReads reads(Frame(), TunedReader::kAwb, cpffs, machines, rt, use_ind);
    reads.Plain(cfg, d);
    cfg.enable = 1;
    return true;
}

bool VelmoZelAWBStats::CopyAWBConfig() {
    if (cfg_ == nullptr) return false;
    copy_ = *cfg_;
    return true;
}

// Reports a difference on every call, without consulting `copy_`.
bool VelmoZelAWBStats::IsDiffAWB() {
    return true;
}
