// SPDX-License-Identifier: Apache-2.0
#include "kernels/stats/af_stats.h"

#include <cmath>
#include <cstring>

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"
#include "tuning/conversions.h"

using velmozel::Clamp;
using velmozel::Truncate;

// Construction already runs Reset, so the record and `out` must be usable here. The record stays
// the caller's: its pointer is kept and the destructor does not free it.
VelmoZelAFStats::VelmoZelAFStats(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                                 xo_css_m7_af_kernel_config* cfg, zel_output* out)
    : cfg_(cfg), copy_{} {
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelAFStats::~VelmoZelAFStats() = default;

uint8_t VelmoZelAFStats::CalcFilterShift(const uint8_t c[12]) {
    // Weights are 4 for c[0] to c[4], 2 for c[5] to c[10] and 1 for c[11], 33 in total. All
    // coefficients at 255 give 8415, whose log2 is about 13.04, so the shift is 13 and the upper
    // limit of 14 is not reached. A sum of 200 gives 7.64 + 0.5, truncated to 8.
    const uint32_t s =
        4 * (c[0] + c[1] + c[2] + c[3] + c[4]) + 2 * (c[5] + c[6] + c[7] + c[8] + c[9] + c[10]) + c[11];
    // A sum of 0 gives minus infinity, which saturates to 0 and is raised to 7.
    const uint8_t shift = Truncate<uint8_t>(std::log(static_cast<double>(s)) / 0.6931471805599453 + 0.5);
    return Clamp<uint8_t>(shift, 7, 14);
}

namespace {

// Both filters' shifts from their coefficients, each noted in the account as computed.
void CalcFilterShifts(FrameRecorder* recorder, xo_css_m7_af_kernel_config& cfg) {
    {
        // The inner braces limit each change object to the one assignment it accounts for.
        AccountedChange change1(recorder, cfg.filter1_shift, velmozel::ChangeCause::kComputed,
                                "filter1_shift from the weighted sum of filter1_coeffs",
                                {&cfg.filter1_coeffs[0]});
        cfg.filter1_shift = VelmoZelAFStats::CalcFilterShift(cfg.filter1_coeffs);
    }
    {
        AccountedChange change2(recorder, cfg.filter2_shift, velmozel::ChangeCause::kComputed,
                                "filter2_shift from the weighted sum of filter2_coeffs",
                                {&cfg.filter2_coeffs[0]});
        cfg.filter2_shift = VelmoZelAFStats::CalcFilterShift(cfg.filter2_coeffs);
    }
}

}  // namespace

bool VelmoZelAFStats::CalcStaticAFConfig(Zel_Defaults& defaults, xo_css_m7_af_kernel_config& cfg) {
    xo_css_m7_af_kernel_config d;
    defaults.GetAf(&d);
    TunedReads::CopyDefaults(TunedReader::kAf, cfg, d);
    // Must follow the copy, because the shifts are computed from the coefficients now in the
    // record.
    CalcFilterShifts(Recorder(), cfg);
    return true;
}

void VelmoZelAFStats::Reset(const zel_parameters& params, OrlaZelRuntimeParams /*rt*/, Zel_Defaults& defaults,
                            zel_output* out, xo_cp_output* /*cp*/) {
    cfg_->enable = 1;
    CalcStaticAFConfig(defaults, *cfg_);
    // An invalid grid withholds the record but does not stop it being filled, so a later Configure
    // starts from the defaults.
    out->af = params.af_awb_grid_valid ? cfg_ : nullptr;
    if (!params.af_awb_grid_valid) Lacks(velmozel::KernelNeed::kStatisticsGrid, true);
    CopyAFConfig();
}

void VelmoZelAFStats::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                                zel_output* out, xo_cp_output* /*cp*/) {
    const int use_ind = CalcFrameUseInd(rt.frame_use);
    cfg_->enable = 1;
    // Runs before the grid check, so the record follows the tuning even on frames that hand
    // nothing over.
    CalcDynamicDomainParams(params.cpffs, params.machines, rt, defaults, use_ind, *cfg_);
    if (params.af_awb_grid_valid) {
        out->af = cfg_;
        // Unlike Reset, the copy is refreshed only when the record is handed over.
        CopyAFConfig();
    } else {
        out->af = nullptr;
        Lacks(velmozel::KernelNeed::kStatisticsGrid, true);
    }
}

bool VelmoZelAFStats::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                              Array2DInterpMachine const& machines, OrlaZelRuntimeParams rt,
                                              Zel_Defaults& defaults, int use_ind,
                                              xo_css_m7_af_kernel_config& cfg) {
    xo_css_m7_af_kernel_config d;
    defaults.GetAf(&d);

    // The coefficient sets change only when their parameter is evaluated; otherwise they keep what they hold.
    TunedReads reads(Frame(), TunedReader::kAf, cpffs, machines, rt, use_ind);
    reads.Plain(cfg, d);

    // Recomputed on every call, after the reads, so the shifts match the coefficients whether
    // these were just tuned or kept from earlier.
    CalcFilterShifts(Recorder(), cfg);
    return true;
}

bool VelmoZelAFStats::CopyAFConfig() {
    if (cfg_ == nullptr) return false;
    copy_ = *cfg_;
    return true;
}

// Reports a difference unconditionally; `copy_` is not compared.
bool VelmoZelAFStats::IsDiffAF() {
    return true;
}
