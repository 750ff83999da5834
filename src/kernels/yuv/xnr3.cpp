// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/xnr3.h"

#include <cmath>

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"
#include "tuning/conversions.h"

namespace {

// Fills one XNR3 record from the defaults at reset and from the tuning on every frame, then
// publishes its pointer and keeps a private copy. The level takes its own path: evaluation stores
// it in tuned_denoise_level_ and in the record, and a low-light frame then scales the record
// alone. That member carries the unscaled level between frames, so evaluation has to run before
// AdjustDenoise.
constexpr int kDenoiseParam = 10;  // the level, read only when parameter 9 is

}  // namespace

VelmoZelXNR3::VelmoZelXNR3(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                           xo_css_xnr3_config* cfg, zel_output* out)
    : cfg_(cfg), copy_() {
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelXNR3::~VelmoZelXNR3() = default;

void VelmoZelXNR3::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults, zel_output* out,
                         xo_cp_output*) {
    CalcStaticXNRConfig(defaults);
    out->xnr3 = cfg_;
    CopyXNR3Config();
}

void VelmoZelXNR3::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             zel_output* out, xo_cp_output*) {
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, CalcFrameUseInd(rt.frame_use));
#if VELMOZEL_VEK
    // Must follow the evaluation, which rewrites the record from the unscaled level. With a
    // carried level of 1000 and a factor of 0.5, two frames in a row both give 500, not 500 and
    // then 250.
    if (params.ull2_valid) {
        AccountedChange change(Recorder(), cfg_->denoise_level, velmozel::ChangeCause::kLowLight,
                               "the level scaled by the low-light noise-reduction factor");
        AdjustDenoise(params.ull2_denoise_a);
    }
#endif
    out->xnr3 = cfg_;
    if (out->xnr3 != nullptr) CopyXNR3Config();
}

bool VelmoZelXNR3::CalcStaticXNRConfig(Zel_Defaults& defaults) {
    xo_css_xnr3_config d;
    defaults.GetXnr3(&d);
    TunedReads::CopyDefaults(TunedReader::kXnr3, *cfg_, d);
    // The level is not taken from `d`. The member is reset too, so a first frame without parameter
    // 9 carries 2047 over, not a level from before the reset.
    tuned_denoise_level_ = kMaxDenoiseLevel;
    cfg_->denoise_level = tuned_denoise_level_;
    return true;
}

bool VelmoZelXNR3::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                           Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                           OrlaZelRuntimeParams rt, int use_ind) {
    xo_css_xnr3_config d;
    defaults.GetXnr3(&d);

    // Words 0 to 9: the tuned two-byte value, zero-extended, else the default word.
    TunedReads reads(Frame(), TunedReader::kXnr3, cpffs, machines, rt, use_ind);
    reads.Plain(*cfg_, d);
    // The level, read only when parameter 9 was tuned; without it the level of the earlier frame carries
    // over, unscaled.
    uint16_t level = 0;
    switch (reads.Read(kDenoiseParam, level)) {
        case ReadOutcome::kTuned:
            tuned_denoise_level_ = level;
            break;
        case ReadOutcome::kGated: {
            AccountedChange change(
                Recorder(), cfg_->denoise_level, velmozel::ChangeCause::kComputed,
                "parameter 9 is not tuned, so the level of the earlier frame carries over");
            cfg_->denoise_level = tuned_denoise_level_;
            break;
        }
        // Unlike the gated case, the earlier level is dropped here, and later gated frames carry
        // 2047 over.
        default:
            tuned_denoise_level_ = kMaxDenoiseLevel;
            break;
    }
    cfg_->denoise_level = tuned_denoise_level_;
    return true;
}

float VelmoZelXNR3::AdjustDenoise(float factor) {
    const float product = static_cast<float>(static_cast<int32_t>(cfg_->denoise_level)) * factor;
    const float rounded = std::round(product);
    const int32_t level = velmozel::RoundHalfAway<int32_t>(product);
    // Level 1001 with factor 0.5 gives 500.5, stored as 501; 1000 with factor 4 stores 2047 but
    // returns 4000. A negative product stores 0.
    cfg_->denoise_level =
        static_cast<uint32_t>(velmozel::Clamp<int32_t>(level, 0, static_cast<int32_t>(kMaxDenoiseLevel)));
    return rounded;
}

bool VelmoZelXNR3::CopyXNR3Config() {
    if (cfg_ == nullptr) return false;
    copy_ = *cfg_;
    return true;
}
