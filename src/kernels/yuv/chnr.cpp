// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/chnr.h"

#include <algorithm>
#include <cstdint>

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"
#include "tuning/conversions.h"

using velmozel::AddHalfTruncate;
using velmozel::RoundHalfAway;

VelmoZelChromaNR::VelmoZelChromaNR(yuvp1_chnr_public_config* cfg) : cfg_(cfg), saved_config_{} {}

void VelmoZelChromaNR::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults, zel_output*,
                             xo_cp_output*) {
    CalcStaticCHNRConfig(defaults);
    CopyCNRConfig();
}

void VelmoZelChromaNR::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt,
                                 Zel_Defaults& defaults, zel_output*, xo_cp_output*) {
    const xo_ume_frame_use use_ind = static_cast<xo_ume_frame_use>(CalcFrameUseInd(rt.frame_use));
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, use_ind);
#if VELMOZEL_VEK
    if (params.ull2_valid) {
        AccountedChange change(
            Recorder(), *cfg_, velmozel::ChangeCause::kLowLight,
            "the filter rescaled by the low-light noise-reduction factor, then normalised");
        AdjustDenoise(params.ull2_denoise_a);
    }
#endif
}

bool VelmoZelChromaNR::CalcStaticCHNRConfig(Zel_Defaults& defaults) {
    yuvp1_chnr_public_config d;
    defaults.GetChNr(&d);
    yuvp1_chnr_public_config& c = *cfg_;
    // Every field but the padding byte; the second side tap is derived below.
    TunedReads::CopyDefaults(TunedReader::kChNr, c, d);
    // What the centre and the first side taps leave of 32 goes to the second side taps (8-bit arithmetic).
    const uint8_t rest = static_cast<uint8_t>(32 - c.fir_centre - 2 * c.fir_tap1);
    c.fir_tap2 = rest < 64 ? rest / 2 : 32;
    return true;
}

bool VelmoZelChromaNR::CalcDynamicDomainParams(const std::vector<CPFF*>& cpffs,
                                               const Array2DInterpMachine& machines, Zel_Defaults& defaults,
                                               const OrlaZelRuntimeParams& rt, xo_ume_frame_use use_ind) {
    yuvp1_chnr_public_config d;
    defaults.GetChNr(&d);
    yuvp1_chnr_public_config& c = *cfg_;
    // Parameters 0, 1, 8 and 9, the filter normalisation, then parameter 10 and 6, 7, 5, 3, 4, 2.
    TunedReads reads(Frame(), TunedReader::kChNr, cpffs, machines, rt, use_ind);
    reads.Plain(c, d, 0, 9);
    {
        const auto change =
            AccountedChange::Fields(Recorder(), c.fir_centre, c.fir_tap2, velmozel::ChangeCause::kComputed,
                                    "the filter normalised so that fir_centre + 2 fir_tap1 + 2 fir_tap2 = 32",
                                    {&c.fir_centre, &c.fir_tap1});
        CheckFilterValidity(cfg_);
    }
    reads.Plain(c, d, 10, 2);
    return true;
}

void VelmoZelChromaNR::CheckFilterValidity(yuvp1_chnr_public_config* cfg) {
    const int a = cfg->fir_centre;
    const int b = cfg->fir_tap1;
    const int s = a + 2 * b;

    if (s < 32) {
        // The second side taps take what is left of 32; an odd remainder goes to the centre.
        cfg->fir_tap2 = static_cast<uint8_t>(32 - s) / 2;
        const int t = s + 2 * cfg->fir_tap2;
        if (t <= 31) cfg->fir_centre = static_cast<uint8_t>(a - t + 32);
        return;
    }

    // Too much weight: the centre gives up its share of the excess first, never more than it holds (an 8-bit
    // wrap below zero would leave a centre far above 32 that no side tap could balance).
    const int k = AddHalfTruncate<int>(static_cast<float>(s - 32) * (static_cast<float>(a) * 0.03125f));
    cfg->fir_centre = static_cast<uint8_t>(a - std::min(k, a));

    // The rest of the excess over 32 comes off the first side taps, then off the second side taps. Each step
    // removes whole pairs, rounding the pair count up; the one-unit overshoot of an odd excess is given back
    // to the centre below.
    int excess = cfg->fir_centre + 2 * cfg->fir_tap1 + 2 * cfg->fir_tap2 - 32;
    if (excess > 0) {
        const int cut = std::min<int>(cfg->fir_tap1, (excess + 1) / 2);
        cfg->fir_tap1 = static_cast<uint8_t>(cfg->fir_tap1 - cut);
        excess -= 2 * cut;
    }
    if (excess > 0) {
        const int cut = std::min<int>(cfg->fir_tap2, (excess + 1) / 2);
        cfg->fir_tap2 = static_cast<uint8_t>(cfg->fir_tap2 - cut);
    }

    // Any shortfall below 32 goes back to the centre.
    const int t = cfg->fir_centre + 2 * cfg->fir_tap1 + 2 * cfg->fir_tap2;
    if (t <= 31) cfg->fir_centre = static_cast<uint8_t>(cfg->fir_centre - t + 32);
}

void VelmoZelChromaNR::AdjustDenoise(float factor) {
    const int a = cfg_->fir_centre;
    const int b = cfg_->fir_tap1;

    // Centre: its distance from 32 scales with the factor; the result lies in 8..32.
    const long long centre =
        static_cast<long long>(RoundHalfAway<int>(static_cast<float>(a - 32) * factor)) + 32;
    cfg_->fir_centre = static_cast<uint8_t>(centre < 9 ? 8 : (centre >= 32 ? 32 : centre));

    // First side tap: scaled, reduced to its low 8 bits and limited to 0..8.
    const int tap1 = RoundHalfAway<int>(static_cast<float>(b) * factor) & 0xFF;
    cfg_->fir_tap1 = static_cast<uint8_t>(tap1 >= 8 ? 8 : tap1);

    CheckFilterValidity(cfg_);
}

bool VelmoZelChromaNR::CopyCNRConfig() {
    if (cfg_ == nullptr) return false;
    saved_config_ = *cfg_;
    return true;
}
