// SPDX-License-Identifier: Apache-2.0
#include "kernels/bayer/anr.h"

#include <algorithm>
#include <cstdint>

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"
#include "tuning/conversions.h"

namespace {

using velmozel::AddHalfTruncate;
using velmozel::Log2f;
using velmozel::RoundHalfAway;

// Largest value of a squared centre distance.
constexpr uint32_t kMaxCenterSqr = 16777215;

}  // namespace

VelmoZelANR::VelmoZelANR(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                         xo_css_m7_anr_kernel_config* cfg, zel_output* out)
    : cfg_(cfg), copy_() {
    // The record starts on its defaults. Reset writes through cfg and out without checking them,
    // so neither may be null here; the null last argument is one it ignores.
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelANR::~VelmoZelANR() = default;

// Only the defaults and the output size go into the record here, no tuning. Without a resolution
// the slot is null and the centre fields keep what they held, yet the copy is still taken.
void VelmoZelANR::Reset(const zel_parameters&, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                        zel_output* out, xo_cp_output*) {
    CalcStaticANRConfig(defaults);
    if (rt.resolution != nullptr) {
        CalcCroppingParameters(rt);
        out->anr = cfg_;
    } else {
        out->anr = nullptr;
        Lacks(velmozel::KernelNeed::kResolution, true);
    }
    CopyAnrConfig();
}

void VelmoZelANR::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                            zel_output* out, xo_cp_output*) {
    // The tuned fields are written before the resolution is checked, so a frame that hands nothing
    // over still changes the record, while the copy stays as it was.
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, CalcFrameUseInd(rt.frame_use));
    if (rt.resolution != nullptr) {
        CalcCroppingParameters(rt);
        out->anr = cfg_;
        CopyAnrConfig();
    } else {
        out->anr = nullptr;
        Lacks(velmozel::KernelNeed::kResolution, true);
    }
}

bool VelmoZelANR::CalcStaticANRConfig(Zel_Defaults& defaults) {
    xo_css_m7_anr_kernel_config d;
    defaults.GetAnr(&d);
    TunedReads::CopyDefaults(TunedReader::kAnr, *cfg_, d);
    // The betas are scaled in place, so this has to follow a fresh write of the unscaled values,
    // and run once: a second pass would multiply them by beta_scale / 64 again.
    CalculateBetaCoefficient();
    return true;
}

bool VelmoZelANR::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                          Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                          OrlaZelRuntimeParams rt, int use_ind) {
    xo_css_m7_anr_kernel_config d;
    defaults.GetAnr(&d);
    // The stitch pyramid, tuned_0 and the beta scale, the parameters and betas of each plane, then each
    // plane's colour weight tables; the betas are then scaled.
    TunedReads reads(Frame(), TunedReader::kAnr, cpffs, machines, rt, use_ind);
    reads.Plain(*cfg_, d);
    CalculateBetaCoefficient();
    return true;
}

void VelmoZelANR::CalculateBetaCoefficient() {
    if (Recorder() != nullptr) {
        // For the account of the frame, the betas of each plane are one change.
        constexpr const char* kRule = "each beta x beta_scale / 64";
        const auto c = velmozel::ChangeCause::kComputed;
        // Each object records its plane when it is destroyed, so the scaling has to run while all
        // three are alive. The betas come out the same as on the path without an account.
        AccountedChange p0(Recorder(), cfg_->transform[0].beta, c, kRule, {&cfg_->beta_scale});
        AccountedChange p1(Recorder(), cfg_->transform[1].beta, c, kRule, {&cfg_->beta_scale});
        AccountedChange p2(Recorder(), cfg_->transform[2].beta, c, kRule, {&cfg_->beta_scale});
        ScaleBetas();
        return;
    }
    ScaleBetas();
}

void VelmoZelANR::ScaleBetas() {
    const float s = static_cast<float>(cfg_->beta_scale) * 0.015625f;
    static const int kOrder[4] = {2, 3, 0, 1};
    for (anr_transform_plane_public_config& plane : cfg_->transform) {
        // The factor is fixed before the loops and each beta depends on itself alone, so the order
        // does not affect the result.
        for (int i : kOrder) {
            const float v = static_cast<float>(plane.beta[i]) * s;
            // With beta_scale 96 the factor is 1.5, and a beta of 5 gives 7.5, stored as 8. A
            // result beyond 16 bits wraps instead of saturating: 30000 gives 45000, stored as
            // -20536.
            const int32_t scaled = AddHalfTruncate<int32_t>(static_cast<double>(v));
            plane.beta[i] = static_cast<int16_t>(static_cast<uint16_t>(scaled));  // low 16 bits
        }
    }
}

void VelmoZelANR::CalcCroppingParameters(OrlaZelRuntimeParams const& rt) {
    // 1. Half the output size; a side above 8191 counts as 8192.
    int32_t w = 0;
    int32_t h = 0;
    if (rt.resolution != nullptr) {
        const int32_t width = rt.resolution->output_width;
        const int32_t height = rt.resolution->output_height;
        w = width > 8191 ? 4096 : width >> 1;
        h = height > 8191 ? 4096 : height >> 1;
    }

    // 2. and 3.
    cfg_->center_x = static_cast<int16_t>(-w);
    cfg_->center_y = static_cast<int16_t>(-h);
    // Half a side is at most 4096, whose square 16777216 is one above the limit; 4095 squared
    // still fits.
    cfg_->center_x_sqr = std::min(static_cast<uint32_t>(w * w), kMaxCenterSqr);
    cfg_->center_y_sqr = std::min(static_cast<uint32_t>(h * h), kMaxCenterSqr);

    // 4. and 5. The shift that normalises the squared radius; an empty image counts as below -31.
    const uint32_t sum = cfg_->center_x_sqr + cfg_->center_y_sqr;
    // For 4000 x 3000 the squares are 4000000 and 2250000, log2 of their sum is about 22.6, so l
    // is 23 and the shift 15. A zero sum skips the logarithm and ends as a shift of -40.
    int32_t l = sum == 0 ? -32 : RoundHalfAway<int32_t>(Log2f(static_cast<float>(sum)));
    if (l > 31) l = 31;
    if (l < -31) l = -32;
    cfg_->radial_shift = static_cast<int16_t>(l - 8);
}

// The copy is by value, so later writes to the record do not reach it. Gives false, with the copy
// untouched, when there is no record.
bool VelmoZelANR::CopyAnrConfig() {
    if (cfg_ == nullptr) return false;
    copy_ = *cfg_;
    return true;
}
