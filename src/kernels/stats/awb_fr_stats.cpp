// SPDX-License-Identifier: Apache-2.0
#include "kernels/stats/awb_fr_stats.h"

#include <cstring>

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"
#include "tuning/conversions.h"

using velmozel::Log2f;
using velmozel::Truncate;

namespace {

// floor(log2(sum) + 0.5): the logarithm in single precision, the half added in double precision. A sum of 0
// gives 0.
uint8_t FilterShift(uint32_t sum) {
    // Rounds to the nearest power of two on a logarithmic scale: a sum of 90 (log2 about 6.49)
    // gives 6 and a sum of 96 (about 6.58) gives 7. No lower limit is applied here, so small sums
    // give small shifts.
    return Truncate<uint8_t>(static_cast<double>(Log2f(static_cast<float>(sum))) + 0.5);
}

}  // namespace

VelmoZelAWBFRStats::VelmoZelAWBFRStats(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                                       xo_css_m7_awb_fr_kernel_config* cfg, zel_output* out)
    : cfg_(cfg), copy_{} {
    // Reset writes through `cfg` at once, so it must not be null. With a valid grid the output
    // already points to the record when construction ends, and a later Configure on the same
    // output clears that pointer.
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelAWBFRStats::~VelmoZelAWBFRStats() = default;

bool VelmoZelAWBFRStats::CalcStaticAWBFRparams(Zel_Defaults& defaults) {
    xo_css_m7_awb_fr_kernel_config d;
    defaults.GetAwbFr(&d);
    TunedReads::CopyDefaults(TunedReader::kAwbFr, *cfg_, d);
    // The filter is symmetric: c0 to c4 appear on both sides of the centre tap c5.
    const uint8_t* c = cfg_->coeffs;
    cfg_->shift = FilterShift(2u * (c[0] + c[1] + c[2] + c[3] + c[4]) + c[5]);
    return true;
}

void VelmoZelAWBFRStats::Reset(const zel_parameters& params, OrlaZelRuntimeParams /*rt*/,
                               Zel_Defaults& defaults, zel_output* out, xo_cp_output* /*cp*/) {
    CalcStaticAWBFRparams(defaults);
    out->awb_fr = params.awb_fr_grid_valid ? cfg_ : nullptr;
    if (!params.awb_fr_grid_valid) Lacks(velmozel::KernelNeed::kStatisticsGrid, true);
    CopyAWBFRConfig();
}

void VelmoZelAWBFRStats::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt,
                                   Zel_Defaults& defaults, zel_output* out, xo_cp_output* /*cp*/) {
    const int use_ind = CalcFrameUseInd(rt.frame_use);
    CalcDynamicAWBFRparams(params.cpffs, params.machines, rt, defaults, use_ind);
    if (params.awb_fr_grid_valid) CopyAWBFRConfig();
    // The record is handed over by Reset only.
    out->awb_fr = nullptr;
    Lacks(velmozel::KernelNeed::kResetOnly, true);
}

bool VelmoZelAWBFRStats::CalcDynamicAWBFRparams(std::vector<CPFF*> const& cpffs,
                                                Array2DInterpMachine const& machines, OrlaZelRuntimeParams rt,
                                                Zel_Defaults& defaults, int use_ind) {
    xo_css_m7_awb_fr_kernel_config d;
    defaults.GetAwbFr(&d);

    // The coefficients over their default, then the shift they give; then the filter parameter.
    TunedReads reads(Frame(), TunedReader::kAwbFr, cpffs, machines, rt, use_ind);
    reads.Plain(*cfg_, d, 6, 6);
    // Unlike the static shift, each coefficient counts once here.
    const uint8_t* c = cfg_->coeffs;
    {
        AccountedChange change(Recorder(), cfg_->shift, velmozel::ChangeCause::kComputed,
                               "shift = floor(log2(coeffs[0] + ... + coeffs[5]) + 0.5)",
                               {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]});
        cfg_->shift = FilterShift(0u + c[0] + c[1] + c[2] + c[3] + c[4] + c[5]);
    }
    reads.Plain(*cfg_, d, 7, 7);
    return true;
}

bool VelmoZelAWBFRStats::CopyAWBFRConfig() {
    if (cfg_ == nullptr) return false;
    copy_ = *cfg_;
    return true;
}

bool VelmoZelAWBFRStats::IsDiffAWBFR() {
    return true;
}
