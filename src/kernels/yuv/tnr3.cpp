// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/tnr3.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"
#include "tuning/conversions.h"

namespace {

constexpr uint32_t kMax = VelmoZelTNR3::kMaxValue;

// Words 0 to 5 of the record; parameter i fills word i.
uint32_t xo_css_tnr3_kernel_config::*const kTunedWords[6] = {
    &xo_css_tnr3_kernel_config::tuned_0, &xo_css_tnr3_kernel_config::tuned_1,
    &xo_css_tnr3_kernel_config::tuned_2, &xo_css_tnr3_kernel_config::tuned_3,
    &xo_css_tnr3_kernel_config::tuned_4, &xo_css_tnr3_kernel_config::tuned_5,
};

// Lowest value the point after one of value s may take: s + trunc(max(-1, (s - 2047) / knee) x distance),
// 0 when that is negative. The quotient and the product are single precision.
uint32_t LowBound(uint32_t s, uint32_t knee, int32_t distance) {
    const float q = static_cast<float>(static_cast<int32_t>(s - kMax)) / static_cast<float>(knee);
    // A knee of 0 under a sigma of 2047 leaves the quotient undefined; the bound is then 0.
    if (std::isnan(q)) return 0;
    const float f = std::max(-1.0f, q);
    const uint32_t low =
        s + static_cast<uint32_t>(velmozel::Truncate<int32_t>(f * static_cast<float>(distance)));
    return static_cast<int32_t>(low) < 0 ? 0 : low;
}

// Brings points 1 to 3 of one sigma curve into the slope limits set by the knees k0 and k1. The sums wrap in
// 32 bits and the comparisons are unsigned, except the test for a negative low bound.
void LimitCurve(uint32_t* s, uint32_t k0, uint32_t k1) {
    const uint32_t d = k1 - k0;  // the distance between the knees, signed
    const uint32_t e = kMax - k1;

    uint32_t low = s[0] - k0;
    if (static_cast<int32_t>(low) < 0) low = 0;
    s[1] = std::max(low, s[1]);
    s[1] = std::min(s[1], s[0] + k0 - 1u);
    s[1] = std::min(s[1], kMax);

    low = LowBound(s[1], k0, static_cast<int32_t>(d));
    s[2] = std::max(low, s[2]);
    s[2] = std::min(s[2], s[1] + d - 1u);
    s[2] = std::min(s[2], kMax);

    low = LowBound(s[2], k1, static_cast<int32_t>(e));
    s[3] = std::max(low, s[3]);
    s[3] = std::min(s[3], s[2] + 2046u - k1);
    s[3] = std::min(s[3], kMax);
}

}  // namespace

VelmoZelTNR3::VelmoZelTNR3(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                           xo_css_tnr3_kernel_config* cfg, zel_output* out)
    : cfg_(cfg), copy_() {
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelTNR3::~VelmoZelTNR3() = default;

void VelmoZelTNR3::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults, zel_output* out,
                         xo_cp_output*) {
    CalcStaticTNR3Config(defaults, *cfg_);
    CheckParamValidity();
    out->tnr3 = cfg_;
    if (out->tnr3 != nullptr) CopyTNR3Config();
}

void VelmoZelTNR3::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             zel_output* out, xo_cp_output*) {
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, CalcFrameUseInd(rt.frame_use));
    CheckParamValidity();
    out->tnr3 = cfg_;
    if (out->tnr3 != nullptr) CopyTNR3Config();
}

bool VelmoZelTNR3::CalcStaticTNR3Config(Zel_Defaults& defaults, xo_css_tnr3_kernel_config& cfg) {
    xo_css_tnr3_kernel_config d;
    defaults.GetTnr3(&d);
    TunedReads::CopyDefaults(TunedReader::kTnr3, cfg, d);
    cfg.fixed_20 = d.fixed_20;
    return true;
}

bool VelmoZelTNR3::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                           Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                           OrlaZelRuntimeParams rt, int use_ind) {
    xo_css_tnr3_kernel_config d;
    defaults.GetTnr3(&d);

    // Each word, and each element of the knee and sigma arrays: the tuned four-byte value, else the default.
    TunedReads reads(Frame(), TunedReader::kTnr3, cpffs, machines, rt, use_ind);
    reads.Plain(*cfg_, d);
    cfg_->fixed_20 = d.fixed_20;
    return true;
}

void VelmoZelTNR3::CheckParamValidity() {
    xo_css_tnr3_kernel_config& c = *cfg_;
    for (auto w : kTunedWords) c.*w = std::min(c.*w, kMax);
    for (uint32_t& k : c.knee_y) k = std::min(k, kMax);
    c.sigma_y[0] = std::min(c.sigma_y[0], kMax);
    c.sigma_u[0] = std::min(c.sigma_u[0], kMax);
    c.sigma_v[0] = std::min(c.sigma_v[0], kMax);

    const uint32_t k0 = c.knee_y[0];
    const uint32_t k1 = c.knee_y[1];
    const auto change = AccountedChange::Fields(
        Recorder(), c.sigma_y, c.sigma_v, velmozel::ChangeCause::kComputed,
        "points 1 to 3 of each sigma curve held within the bounds the knees give for the point before",
        {&c.knee_y[0], &c.knee_y[1], &c.sigma_y[0], &c.sigma_u[0], &c.sigma_v[0]});
    LimitCurve(c.sigma_u, k0, k1);
    LimitCurve(c.sigma_v, k0, k1);
    LimitCurve(c.sigma_y, k0, k1);
}

bool VelmoZelTNR3::CopyTNR3Config() {
    if (cfg_ == nullptr) return false;
    static_assert(sizeof(copy_) == offsetof(xo_css_tnr3_kernel_config, fixed_20), "words 0 to 19");
    std::memcpy(copy_, cfg_, sizeof(copy_));
    return true;
}
