// SPDX-License-Identifier: Apache-2.0
#include "kernels/stats/awb_stats.h"

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"

// Keeps the caller's AWB record up to date and either points the output's `awb` at it or clears
// that pointer. The constructor calls Reset, which loads defaults when the grid is valid;
// Configure then sets the same fields from tuning. Both work in place through `cfg_`, so the
// record must outlive this object and its use through the output, while `copy_` holds a snapshot.
VelmoZelAWBStats::VelmoZelAWBStats(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                                   xo_css_m7_awb_kernel_config* cfg, zel_output* out)
    : cfg_(cfg), copy_{} {
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelAWBStats::~VelmoZelAWBStats() = default;

bool VelmoZelAWBStats::CalcStaticAWBConfig(Zel_Defaults& defaults, xo_css_m7_awb_kernel_config& cfg) {
    xo_css_m7_awb_kernel_config d;
    defaults.GetAwb(&d);
    cfg.threshold_0 = d.threshold_0;
    cfg.threshold_1 = d.threshold_1;
    cfg.threshold_2 = d.threshold_2;
    cfg.threshold_3 = d.threshold_3;
    cfg.mode = d.mode;
    cfg.enable = 1;
    return true;
}

void VelmoZelAWBStats::Reset(const zel_parameters& params, OrlaZelRuntimeParams /*rt*/,
                             Zel_Defaults& defaults, zel_output* out, xo_cp_output* /*cp*/) {
    if (params.af_awb_grid_valid) {
        // Only done for a valid grid. Otherwise the record, its enable flag included, stays as the
        // caller left it, and the snapshot below captures it in that state.
        CalcStaticAWBConfig(defaults, *cfg_);
        out->awb = cfg_;
    } else {
        out->awb = nullptr;
    }
    CopyAWBConfig();
}

void VelmoZelAWBStats::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt,
                                 Zel_Defaults& defaults, zel_output* out, xo_cp_output* /*cp*/) {
    const int use_ind = CalcFrameUseInd(rt.frame_use);
    // Evaluated even without a valid grid. It writes the thresholds, the mode and the enable flag
    // every time, so it does not rely on Reset having loaded them.
    CalcDynamicAWBConfig(params.cpffs, params.machines, defaults, rt, use_ind, *cfg_);
    if (params.af_awb_grid_valid) {
        out->awb = cfg_;
        CopyAWBConfig();
    } else {
        out->awb = nullptr;
    }
}

bool VelmoZelAWBStats::CalcDynamicAWBConfig(std::vector<CPFF*> const& cpffs,
                                            Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                            OrlaZelRuntimeParams rt, int use_ind,
                                            xo_css_m7_awb_kernel_config& cfg) {
    xo_css_m7_awb_kernel_config d;
    defaults.GetAwb(&d);

    // Parameter `id` of block 12 as `type` into `field`, else the default's value of the same field.
    auto tuned = [&](int id, auto& field, const auto& fallback) {
        const Type type = TunedRead(TunedReader::kAwb, id, sizeof field).type;
        // Each field falls back on its own: if only parameter 2 is not evaluated, `threshold_2`
        // takes its default while the others keep their tuned values. Nothing carries over from an
        // earlier call.
        if (!CalcStatAWBDomain(cpffs, machines, id, rt, use_ind, type, &field, sizeof field))
            field = fallback;
    };

    tuned(0, cfg.threshold_0, d.threshold_0);
    tuned(1, cfg.threshold_1, d.threshold_1);
    tuned(2, cfg.threshold_2, d.threshold_2);
    tuned(3, cfg.threshold_3, d.threshold_3);
    tuned(4, cfg.mode, d.mode);
    // Needed here as well, because Reset does not set the flag when the grid is invalid.
    cfg.enable = 1;
    return true;
}

bool VelmoZelAWBStats::CalcStatAWBDomain(std::vector<CPFF*> const& cpffs,
                                         Array2DInterpMachine const& machines, int param_id,
                                         OrlaZelRuntimeParams rt, int use_ind, Type out_type, void* out,
                                         size_t out_bytes) {
    // The result goes back to the caller, where false selects the default.
    return CalcTunedParam(Blocks_AWB, cpffs, machines, param_id, rt, use_ind, out_type, out, out_bytes);
}

bool VelmoZelAWBStats::CopyAWBConfig() {
    if (cfg_ == nullptr) return false;
    copy_ = *cfg_;
    return true;
}

bool VelmoZelAWBStats::IsDiffAWB() {
    return true;
}
