// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/xnr3.h"

#include <cmath>

#include "defaults/zel_defaults.h"
#include "interp/conversions.h"
#include "kernels/tuned_params.h"

namespace {

// Words 0 to 9 of the record; parameter i fills word i.
uint32_t xo_css_xnr3_config::*const kTunedWords[10] = {
    &xo_css_xnr3_config::tuned_0, &xo_css_xnr3_config::tuned_1, &xo_css_xnr3_config::tuned_2,
    &xo_css_xnr3_config::tuned_3, &xo_css_xnr3_config::tuned_4, &xo_css_xnr3_config::tuned_5,
    &xo_css_xnr3_config::tuned_6, &xo_css_xnr3_config::tuned_7, &xo_css_xnr3_config::tuned_8,
    &xo_css_xnr3_config::tuned_9,
};

constexpr int kGateParam = 9;      // the level is read only when this parameter was evaluated
constexpr int kDenoiseParam = 10;  // the level

}  // namespace

// Runs a full reset, so the record holds the defaults and is published in out before the
// constructor returns. The block keeps cfg without owning it, so cfg must be non-null and outlive
// the block.
VelmoZelXNR3::VelmoZelXNR3(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                           xo_css_xnr3_config* cfg, zel_output* out)
    : cfg_(cfg), copy_() {
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelXNR3::~VelmoZelXNR3() = default;

// A reset depends on the defaults alone; the tuning and the frame parameters are ignored. The
// record is filled first so that the copy taken at the end holds the new values.
void VelmoZelXNR3::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults, zel_output* out,
                         xo_cp_output*) {
    CalcStaticXNRConfig(defaults);
    out->xnr3 = cfg_;
    CopyXNR3Config();
}

void VelmoZelXNR3::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             zel_output* out, xo_cp_output*) {
    // Has to come before the low-light step, because it rewrites the level from the unscaled
    // tuned_denoise_level_.
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, CalcFrameUseInd(rt.frame_use));
#if VELMOZEL_VEK
    // A tuned level of 1000 with a factor of 1.5 puts 1500 in the record, while
    // tuned_denoise_level_ keeps 1000 for the next frame.
    if (params.ull2_valid) AdjustDenoise(params.ull2_denoise_a);
#endif
    out->xnr3 = cfg_;
    if (out->xnr3 != nullptr) CopyXNR3Config();
}

bool VelmoZelXNR3::CalcStaticXNRConfig(Zel_Defaults& defaults) {
    xo_css_xnr3_config d;
    defaults.GetXnr3(&d);
    // Only the ten listed words are taken from the defaults; the level is set separately below.
    for (auto w : kTunedWords) cfg_->*w = d.*w;
    // Resetting the member as well as the record matters: otherwise a later frame without
    // parameter 9 would bring back a level from before the reset.
    tuned_denoise_level_ = kMaxDenoiseLevel;
    cfg_->denoise_level = tuned_denoise_level_;
    return true;
}

bool VelmoZelXNR3::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                           Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                           OrlaZelRuntimeParams rt, int use_ind) {
    xo_css_xnr3_config d;
    defaults.GetXnr3(&d);

    // One word: the tuned two-byte value, zero-extended, else the default word. True when tuned.
    auto word = [&](int param_id, uint32_t& field, uint32_t fallback) {
        // The tuned value goes through a two-byte local because the field has four bytes.
        // Assigning it clears the upper half: 0x1234 is stored as 0x00001234, with nothing left
        // over from an earlier frame.
        uint16_t value = 0;
        const Type type = TunedRead(TunedReader::kXnr3, param_id, sizeof(value)).type;
        if (CalcXNRDomain(cpffs, machines, param_id, rt, use_ind, type, &value, sizeof(value))) {
            field = value;
            return true;
        }
        field = fallback;
        return false;
    };

    // Parameters 0 to 8 fall back independently, so one missing parameter does not affect the
    // others. Parameter 9 is handled apart because its result is needed.
    for (int id = 0; id < kGateParam; ++id) word(id, cfg_->*kTunedWords[id], d.*kTunedWords[id]);
    // With 9 and 10 both evaluated the level is the tuned one; with only 9 it is 2047; without 9
    // the member is not touched, even if 10 could be evaluated.
    if (word(kGateParam, cfg_->tuned_9, d.tuned_9)) {
        word(kDenoiseParam, tuned_denoise_level_, kMaxDenoiseLevel);
    }
    // Without parameter 9 the level of the earlier frame carries over, unscaled.
    cfg_->denoise_level = tuned_denoise_level_;
    return true;
}

bool VelmoZelXNR3::CalcXNRDomain(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                 int param_id, OrlaZelRuntimeParams const& rt, int use_ind, Type out_type,
                                 void* out, size_t out_bytes) {
    return CalcTunedParam(Blocks_XNR3, cpffs, machines, param_id, rt, use_ind, out_type, out, out_bytes);
}

float VelmoZelXNR3::AdjustDenoise(float factor) {
    const float product = static_cast<float>(static_cast<int32_t>(cfg_->denoise_level)) * factor;
    // Kept apart from the stored level because the caller gets the value before the limit: level
    // 2047 with factor 2 returns 4094 and stores 2047.
    const float rounded = std::round(product);
    const int32_t level = velmozel::RoundHalfAway<int32_t>(product);
    // The limit is applied while the level is still signed, so a negative product becomes 0
    // instead of wrapping to a huge unsigned value.
    cfg_->denoise_level =
        static_cast<uint32_t>(velmozel::Clamp<int32_t>(level, 0, static_cast<int32_t>(kMaxDenoiseLevel)));
    return rounded;
}

bool VelmoZelXNR3::CopyXNR3Config() {
    if (cfg_ == nullptr) return false;
    copy_ = *cfg_;
    return true;
}
