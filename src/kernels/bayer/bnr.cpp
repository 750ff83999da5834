// SPDX-License-Identifier: Apache-2.0
#include "kernels/bayer/bnr.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"
#include "tuning/conversions.h"

using velmozel::AddHalfTruncate;
using velmozel::Clamp;
using velmozel::Log2f;
using velmozel::RoundHalfAway;

namespace {

// The fixed curve of the filter; never tuned.
constexpr uint8_t kBnrLut[32] = {17, 23, 28, 32, 36, 39, 42, 45, 48, 51, 53, 55, 58, 60, 62, 64,
                                 66, 68, 70, 72, 73, 75, 77, 78, 80, 82, 83, 85, 86, 88, 89, 90};

// A half side of 4096 is the first to reach this limit: its square is 16777216, one too many for
// the field.
constexpr uint32_t kMaxCenterSqr = 16777215;  // 24 bits

// A white-balance gain (at least 1.0) as stored: (gain - 1) x 8192, rounded in double precision.
uint16_t StoredGain(float gain) {
    // A gain of 1.0 is stored as 0 and 1.5 as 4096. Sixteen bits reach gains just under 9.
    return RoundHalfAway<uint16_t>((static_cast<double>(gain) - 1.0) * 8192.0);
}

// Analog gain x white-balance gain in sixteenths, 0..255.
uint8_t TotalGain(float analog_gain, uint16_t stored_gain) {
    // Undoes StoredGain before multiplying: analog gain 2.0 with a stored 4096 is 2.0 x 1.5 x 16 =
    // 48. Products from about 16 upwards stay at 255.
    const float v = analog_gain * (1.0f + static_cast<float>(stored_gain) / 8192.0f) * 16.0f;
    return static_cast<uint8_t>(Clamp(AddHalfTruncate<int32_t>(v), 0, 255));
}

// The third blend weight makes the three add up to 16, in 8-bit arithmetic.
constexpr const char* kThirdBlendWeightRule = "blend_w2 = 16 - blend_w0 - blend_w1, in 8 bits (17 gives 255)";
uint8_t ThirdBlendWeight(uint8_t w0, uint8_t w1) {
    return static_cast<uint8_t>(16 - w1 - w0);
}

}  // namespace

VelmoZelBNR::VelmoZelBNR(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                         xo_css_m7_bnr_kernel_config* cfg, zel_output* out)
    : cfg_(cfg), copy_{} {
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelBNR::~VelmoZelBNR() = default;

// Writes the record passed in, not cfg_, and leaves its centre fields alone; Reset fills those
// afterwards when it has a resolution.
bool VelmoZelBNR::CalcStaticBnrConfig(Zel_Defaults& defaults, xo_css_m7_bnr_kernel_config* cfg) {
    xo_css_m7_bnr_kernel_config d;
    defaults.GetBnr(&d);
    std::memcpy(cfg->lut, kBnrLut, sizeof kBnrLut);
    // A stored 0 stands for a gain of 1.0, so the white balance starts neutral.
    cfg->wb_gains = bnr_public_config_wb_gains_config_t{0, 0, 0, 0};
    std::memset(cfg->wb_total_gain, 0, sizeof cfg->wb_total_gain);
    TunedReads::CopyDefaults(TunedReader::kBnr, *cfg, d);
    // Has to follow CopyDefaults, which supplies the two weights it is derived from. Weights of 10
    // and 4 give 2.
    cfg->blend_w2 = ThirdBlendWeight(cfg->blend_w0, cfg->blend_w1);
    return true;
}

void VelmoZelBNR::Reset(const zel_parameters&, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                        zel_output* out, xo_cp_output* /*cp*/) {
    if (cfg_ == nullptr) {
        out->bnr = nullptr;
        return;
    }
    CalcStaticBnrConfig(defaults, cfg_);
    // Without a resolution the centre keeps its previous contents and nothing is handed over.
    if (rt.resolution != nullptr) {
        CalcCroppingParameters(rt);
        out->bnr = cfg_;
    } else {
        out->bnr = nullptr;
        Lacks(velmozel::KernelNeed::kResolution, true);
    }
    // Taken even when nothing is handed over, unlike in Configure, where a withheld frame returns
    // before its copy.
    CopyBnrConfig();
}

void VelmoZelBNR::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                            zel_output* out, xo_cp_output* /*cp*/) {
    if (cfg_ == nullptr) {
        out->bnr = nullptr;
        return;
    }
    const int use_ind = CalcFrameUseInd(rt.frame_use);

    // The order matters: CalcDynamicWBParams reads back the stored gains that this call writes.
    CalcWBGains(rt.awb_results, &cfg_->wb_gains);
    CalcDynamicWBParams(rt);
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, use_ind);

    // Only a frame with a sensor scaling and a characterisation record is handed over; the values written so
    // far stay in the record, the private copy keeps the last published one.
    const sensor_frame_params* fp = rt.frame_params;
    // A zero scaling denominator counts as a missing sensor scaling. Both needs are tested again
    // below so that the account names each one that is absent, not just the first.
    if (fp == nullptr || fp->h_scaling_den == 0 || fp->v_scaling_den == 0 || params.cmc == nullptr) {
        out->bnr = nullptr;
        if (fp == nullptr || fp->h_scaling_den == 0 || fp->v_scaling_den == 0)
            Lacks(velmozel::KernelNeed::kFrameParams, true);
        if (params.cmc == nullptr) Lacks(velmozel::KernelNeed::kCharacterisation, true);
        return;
    }
    // These two do not withhold the record: missing white-balance ratios and a missing analog gain
    // count as 1.0 in the gains computed above.
    if (rt.awb_results == nullptr) Lacks(velmozel::KernelNeed::kAwbResults, false);
    if (rt.exposure == nullptr) Lacks(velmozel::KernelNeed::kExposure, false);

#if VELMOZEL_VEK
    // Has to come after the tuned reads, because it rescales the blend weights in place and needs
    // this frame's values as its start. The change object lives to the end of this block, so it
    // sees the weights before and after.
    if (params.ull2_valid) {
        AccountedChange change(Recorder(), *cfg_, velmozel::ChangeCause::kLowLight,
                               "the blend weights moved by the low-light noise-reduction factor");
        AdjustDenoise(params.ull2_denoise_a);
    }
#endif

    CalcCroppingParameters(rt);
    out->bnr = cfg_;
    CopyBnrConfig();
}

// Scales the three channels so that the smallest gain is 1.0, the least StoredGain can represent.
// Ratios 0.5 and 0.8 give m = 1, so green is 1.0, red 2.0 and blue 1.25, stored as 0, 8192 and
// 2048. A red ratio of 2.0 with blue at 1.0 gives m = 2, so red stays at 1.0 and the others
// double. The ratios are divisors and must be above zero.
void VelmoZelBNR::CalcWBGains(const xo_ume_awb_results* awb, bnr_public_config_wb_gains_config_t* gains) {
    const float r_per_g = awb != nullptr ? awb->r_per_g : 1.0f;
    const float b_per_g = awb != nullptr ? awb->b_per_g : 1.0f;
    float m = std::max(r_per_g, b_per_g);
    m = std::max(m, 1.0f);
    const float g = m;
    const float r = m / r_per_g;
    const float b = m / b_per_g;
    gains->gr = StoredGain(g);
    gains->r = StoredGain(r);
    gains->b = StoredGain(b);
    gains->gb = StoredGain(g);
}

void VelmoZelBNR::CalcDynamicWBParams(OrlaZelRuntimeParams rt) {
    const float a = rt.exposure != nullptr ? rt.exposure->analog_gain : 1.0f;
    cfg_->wb_total_gain[0] = TotalGain(a, cfg_->wb_gains.gr);
    cfg_->wb_total_gain[1] = TotalGain(a, cfg_->wb_gains.r);
    cfg_->wb_total_gain[2] = TotalGain(a, cfg_->wb_gains.b);
    cfg_->wb_total_gain[3] = TotalGain(a, cfg_->wb_gains.gb);
}

// For 1920 x 1080 the centre is -960, -540, the squares are 921600 and 291600, log2 of their sum
// is about 20.2, and the shift is 20 - 4 = 16. A missing resolution counts as an empty image.
void VelmoZelBNR::CalcCroppingParameters(OrlaZelRuntimeParams rt) {
    const uint32_t w = rt.resolution != nullptr ? static_cast<uint32_t>(rt.resolution->output_width) >> 1 : 0;
    const uint32_t h =
        rt.resolution != nullptr ? static_cast<uint32_t>(rt.resolution->output_height) >> 1 : 0;
    cfg_->center_x = static_cast<int16_t>(-static_cast<int32_t>(w));
    cfg_->center_y = static_cast<int16_t>(-static_cast<int32_t>(h));
    cfg_->center_x_sqr = std::min(w * w, kMaxCenterSqr);
    cfg_->center_y_sqr = std::min(h * h, kMaxCenterSqr);

    // log2 of 0 is minus infinity, which saturates far below -31.
    const float sum = static_cast<float>(cfg_->center_x_sqr + cfg_->center_y_sqr);
    int32_t l = RoundHalfAway<int32_t>(Log2f(sum));
    if (l > 31) l = 31;
    // An empty image ends here with l at -32 and a shift of -36, which still fits the 8-bit field.
    if (l < -31) l = -32;
    cfg_->radial_shift = static_cast<int8_t>(l - 4);
}

bool VelmoZelBNR::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                          Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                          OrlaZelRuntimeParams rt, int use_ind) {
    xo_css_m7_bnr_kernel_config d;
    defaults.GetBnr(&d);
    xo_css_m7_bnr_kernel_config& c = *cfg_;

    // The tuned fields in the order of the table of tuned reads; the third blend weight directly after the
    // second.
    TunedReads reads(Frame(), TunedReader::kBnr, cpffs, machines, rt, use_ind);
    reads.Plain(c, d, 0, 10);
    {
        // Created after the first two weights are read, since it notes them as they hold at its
        // construction; the braces close the change before the remaining reads begin.
        AccountedChange change(Recorder(), c.blend_w2, velmozel::ChangeCause::kComputed,
                               kThirdBlendWeightRule, {&c.blend_w0, &c.blend_w1});
        c.blend_w2 = ThirdBlendWeight(c.blend_w0, c.blend_w1);
    }
    reads.Plain(c, d, 12, 15);
    return true;
}

// Moves the first weight's distance from 16 and the second weight by the same factor. Weights 8
// and 4 with factor 0.5 give c = 12 and e = 2, leaving 2 for the third; factor 0 gives 16, 0, 0.
// The sums are made in 64 bits, so a large rounded value plus 16 cannot overflow.
void VelmoZelBNR::AdjustDenoise(float factor) {
    int64_t c =
        static_cast<int64_t>(RoundHalfAway<int32_t>((static_cast<float>(cfg_->blend_w0) - 16.0f) * factor)) +
        16;
    int64_t e = RoundHalfAway<int32_t>(static_cast<float>(cfg_->blend_w1) * factor);
    // The first weight has priority and the second gives up the excess: 14 and 4 with factor 1
    // become 14 and 2.
    if (c + e > 16) {
        if (c > 16) {
            c = 16;
            e = 0;
        } else {
            e = 16 - c;
        }
    }
    // Neither weight may go below zero, or the 8-bit weights would wrap.
    c = Clamp<int64_t>(c, 0, 16);
    e = Clamp<int64_t>(e, 0, 16);
    cfg_->blend_w0 = static_cast<uint8_t>(std::min<int64_t>(c, 16));
    cfg_->blend_w1 = static_cast<uint8_t>(std::min<int64_t>(e, 6));
    // Taken from e before its limit of 6, not from the stored second weight. So the stored weights
    // can add up to less than 16: 8 and 4 with factor 2 give 0, 6 and 8.
    cfg_->blend_w2 = static_cast<uint8_t>(std::min<int64_t>(16 - c - e, 9));
}

// Answers without comparing the record with the copy.
bool VelmoZelBNR::IsDiffBNR() {
    return true;
}

// Copies the whole record by value, so the tuned reads of a later withheld frame do not alter the
// copy. Gives false when the block has no record.
bool VelmoZelBNR::CopyBnrConfig() {
    if (cfg_ == nullptr) return false;
    copy_ = *cfg_;
    return true;
}
