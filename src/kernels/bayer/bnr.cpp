// SPDX-License-Identifier: Apache-2.0
#include "kernels/bayer/bnr.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "defaults/zel_defaults.h"
#include "interp/conversions.h"
#include "kernels/tuned_params.h"

using velmozel::AddHalfTruncate;
using velmozel::Clamp;
using velmozel::Log2f;
using velmozel::RoundHalfAway;

namespace {

// The fixed curve of the filter; never tuned.
constexpr uint8_t kBnrLut[32] = {17, 23, 28, 32, 36, 39, 42, 45, 48, 51, 53, 55, 58, 60, 62, 64,
                                 66, 68, 70, 72, 73, 75, 77, 78, 80, 82, 83, 85, 86, 88, 89, 90};

constexpr uint32_t kMaxCenterSqr = 16777215;  // 24 bits

// A white-balance gain (at least 1.0) as stored: (gain - 1) x 8192, rounded in double precision.
uint16_t StoredGain(float gain) {
    // 1.0 is stored as 0 and 1.5 as 4096; 16 bits reach to just below 9.0. A gain under 1.0 would
    // give a negative number, which is why CalcWBGains normalises its gains first.
    return RoundHalfAway<uint16_t>((static_cast<double>(gain) - 1.0) * 8192.0);
}

// Analog gain x white-balance gain in sixteenths, 0..255.
uint8_t TotalGain(float analog_gain, uint16_t stored_gain) {
    // Turns the stored form back into a factor: 4096 is 1.5, so with an analog gain of 2.0 the
    // result is 2 x 1.5 x 16 = 48. From a total gain of about 16 upwards the result stays at 255
    // instead of wrapping.
    const float v = analog_gain * (1.0f + static_cast<float>(stored_gain) / 8192.0f) * 16.0f;
    return static_cast<uint8_t>(Clamp(AddHalfTruncate<int32_t>(v), 0, 255));
}

// The third blend weight makes the three add up to 16, in 8-bit arithmetic.
uint8_t ThirdBlendWeight(uint8_t w0, uint8_t w1) {
    // Weights of 10 and 4 leave 2. The first two must not add up to more than 16, as a negative
    // rest would wrap.
    return static_cast<uint8_t>(16 - w1 - w0);
}

}  // namespace

VelmoZelBNR::VelmoZelBNR(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                         xo_css_m7_bnr_kernel_config* cfg, zel_output* out)
    : cfg_(cfg), copy_{} {
    // cfg may be null, in which case Reset only sets out->bnr to null. Otherwise the record stays
    // the caller's and must remain valid while this object or `out` refers to it.
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelBNR::~VelmoZelBNR() = default;

bool VelmoZelBNR::CalcStaticBnrConfig(Zel_Defaults& defaults, xo_css_m7_bnr_kernel_config* cfg) {
    xo_css_m7_bnr_kernel_config d;
    defaults.GetBnr(&d);
    // The curve, the gains and blend_w2 do not come from the default record; the other fields
    // written here do. The centre fields are left alone, since they depend on the resolution and
    // not on the defaults.
    std::memcpy(cfg->lut, kBnrLut, sizeof kBnrLut);
    // A stored gain of 0 means a factor of 1.0, so these gains are neutral. The total gains are
    // plain zeros until CalcDynamicWBParams computes them.
    cfg->wb_gains = bnr_public_config_wb_gains_config_t{0, 0, 0, 0};
    std::memset(cfg->wb_total_gain, 0, sizeof cfg->wb_total_gain);
    cfg->tuned_0 = d.tuned_0;
    cfg->tuned_1 = d.tuned_1;
    cfg->tuned_2 = d.tuned_2;
    cfg->tuned_24 = d.tuned_24;
    cfg->tuned_25 = d.tuned_25;
    cfg->tuned_26 = d.tuned_26;
    cfg->tuned_27 = d.tuned_27;
    cfg->tuned_4 = d.tuned_4;
    cfg->tuned_5 = d.tuned_5;
    cfg->tuned_6 = d.tuned_6;
    cfg->tuned_7 = d.tuned_7;
    cfg->tuned_8 = d.tuned_8;
    cfg->blend_w0 = d.blend_w0;
    cfg->blend_w1 = d.blend_w1;
    cfg->tuned_12 = d.tuned_12;
    cfg->tuned_13 = d.tuned_13;
    cfg->tuned_14 = d.tuned_14;
    cfg->tuned_15 = d.tuned_15;
    cfg->tuned_16 = d.tuned_16;
    cfg->tuned_17 = d.tuned_17;
    cfg->tuned_18 = d.tuned_18;
    cfg->tuned_19 = d.tuned_19;
    cfg->tuned_20 = d.tuned_20;
    cfg->tuned_21 = d.tuned_21;
    cfg->tuned_22 = d.tuned_22;
    cfg->tuned_23 = d.tuned_23;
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
    }
    CopyBnrConfig();
}

void VelmoZelBNR::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                            zel_output* out, xo_cp_output* /*cp*/) {
    if (cfg_ == nullptr) {
        out->bnr = nullptr;
        return;
    }
    const int use_ind = CalcFrameUseInd(rt.frame_use);

    // The gains must be in the record before CalcDynamicWBParams, which reads them back from
    // there.
    CalcWBGains(rt.awb_results, &cfg_->wb_gains);
    CalcDynamicWBParams(rt);
    // Reloads the blend weights on each call, so that AdjustDenoise below starts from tuned or
    // default values and not from its own previous result.
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, use_ind);

    // Only a frame with a sensor scaling and a characterisation record is handed over; the values written so
    // far stay in the record, the private copy keeps the last published one.
    const sensor_frame_params* fp = rt.frame_params;
    // A zero denominator counts as having no sensor scaling. The characterisation record is only
    // tested for presence here.
    if (fp == nullptr || fp->h_scaling_den == 0 || fp->v_scaling_den == 0 || params.cmc == nullptr) {
        out->bnr = nullptr;
        return;
    }

#if VELMOZEL_VEK
    if (params.ull2_valid) AdjustDenoise(params.ull2_denoise_a);
#endif

    // Unlike in Reset, handing over does not depend on a resolution: without one the size counts
    // as 0 x 0, which gives a centre of 0 and a shift of -36.
    CalcCroppingParameters(rt);
    out->bnr = cfg_;
    CopyBnrConfig();
}

void VelmoZelBNR::CalcWBGains(const xo_ume_awb_results* awb, bnr_public_config_wb_gains_config_t* gains) {
    const float r_per_g = awb != nullptr ? awb->r_per_g : 1.0f;
    const float b_per_g = awb != nullptr ? awb->b_per_g : 1.0f;
    // Dividing by the largest of the two ratios and 1.0 keeps all gains at 1.0 or more, as
    // StoredGain needs. Ratios of 0.5 for red and 0.8 for blue give m = 1, so green is 1.0, red
    // 2.0 and blue 1.25, stored as 0, 8192 and 2048.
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
    // The index order is GR, R, B, GB. Without exposure data the analog gain counts as 1.0, so a
    // neutral channel gets 16.
    cfg_->wb_total_gain[0] = TotalGain(a, cfg_->wb_gains.gr);
    cfg_->wb_total_gain[1] = TotalGain(a, cfg_->wb_gains.r);
    cfg_->wb_total_gain[2] = TotalGain(a, cfg_->wb_gains.b);
    cfg_->wb_total_gain[3] = TotalGain(a, cfg_->wb_gains.gb);
}

void VelmoZelBNR::CalcCroppingParameters(OrlaZelRuntimeParams rt) {
    const uint32_t w = rt.resolution != nullptr ? static_cast<uint32_t>(rt.resolution->output_width) >> 1 : 0;
    const uint32_t h =
        rt.resolution != nullptr ? static_cast<uint32_t>(rt.resolution->output_height) >> 1 : 0;
    cfg_->center_x = static_cast<int16_t>(-static_cast<int32_t>(w));
    cfg_->center_y = static_cast<int16_t>(-static_cast<int32_t>(h));
    // Half sides of 4096 and more end at the limit. Two limits add up to 33554430, so the sum
    // below fits in 32 bits.
    cfg_->center_x_sqr = std::min(w * w, kMaxCenterSqr);
    cfg_->center_y_sqr = std::min(h * h, kMaxCenterSqr);

    // log2 of 0 is minus infinity, which saturates far below -31.
    const float sum = static_cast<float>(cfg_->center_x_sqr + cfg_->center_y_sqr);
    int32_t l = RoundHalfAway<int32_t>(Log2f(sum));
    if (l > 31) l = 31;
    if (l < -31) l = -32;
    // For 1920 x 1080 the sum is 1213200, l is 20 and the shift is 16. With l between -32 and 25
    // the result fits in the signed byte.
    cfg_->radial_shift = static_cast<int8_t>(l - 4);
}

bool VelmoZelBNR::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                          Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                          OrlaZelRuntimeParams rt, int use_ind) {
    xo_css_m7_bnr_kernel_config d;
    defaults.GetBnr(&d);
    xo_css_m7_bnr_kernel_config& c = *cfg_;

    // Parameter `id` of block 17 as `type` into `field`, else the default's value of the same field.
    auto tuned = [&](int id, auto& field, const auto& fallback) {
        // The size follows the type of the field passed in, so one lambda serves fields of
        // different widths.
        const Type type = TunedRead(TunedReader::kBnr, id, sizeof field).type;
        if (!CalcBNRDomain(cpffs, machines, id, rt, use_ind, type, &field, sizeof field)) field = fallback;
    };

    tuned(0, c.tuned_0, d.tuned_0);
    tuned(1, c.tuned_1, d.tuned_1);
    tuned(2, c.tuned_2, d.tuned_2);
    tuned(6, c.tuned_6, d.tuned_6);
    tuned(4, c.tuned_4, d.tuned_4);
    tuned(5, c.tuned_5, d.tuned_5);
    tuned(7, c.tuned_7, d.tuned_7);
    tuned(8, c.tuned_8, d.tuned_8);
    tuned(9, c.blend_w0, d.blend_w0);
    tuned(10, c.blend_w1, d.blend_w1);
    // Derived rather than tuned, so it has to wait until both other weights are final for this
    // call.
    c.blend_w2 = ThirdBlendWeight(c.blend_w0, c.blend_w1);
    tuned(12, c.tuned_12, d.tuned_12);
    tuned(16, c.tuned_16, d.tuned_16);
    tuned(17, c.tuned_17, d.tuned_17);
    tuned(18, c.tuned_18, d.tuned_18);
    tuned(19, c.tuned_19, d.tuned_19);
    tuned(20, c.tuned_20, d.tuned_20);
    tuned(21, c.tuned_21, d.tuned_21);
    tuned(22, c.tuned_22, d.tuned_22);
    tuned(23, c.tuned_23, d.tuned_23);
    tuned(24, c.tuned_24, d.tuned_24);
    tuned(25, c.tuned_25, d.tuned_25);
    tuned(26, c.tuned_26, d.tuned_26);
    tuned(27, c.tuned_27, d.tuned_27);
    tuned(13, c.tuned_13, d.tuned_13);
    tuned(14, c.tuned_14, d.tuned_14);
    tuned(15, c.tuned_15, d.tuned_15);
    return true;
}

bool VelmoZelBNR::CalcBNRDomain(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                int param_id, OrlaZelRuntimeParams rt, int use_ind, Type out_type, void* out,
                                size_t out_bytes) {
    return CalcTunedParam(Blocks_BNR, cpffs, machines, param_id, rt, use_ind, out_type, out, out_bytes);
}

void VelmoZelBNR::AdjustDenoise(float factor) {
    // Scales the distance of the first weight from 16, not the weight itself: 10 with a factor of
    // 1.5 becomes -9 + 16 = 7. The 64-bit type keeps the additions from overflowing when the
    // rounded value is near the 32-bit limits.
    int64_t c =
        static_cast<int64_t>(RoundHalfAway<int32_t>((static_cast<float>(cfg_->blend_w0) - 16.0f) * factor)) +
        16;
    int64_t e = RoundHalfAway<int32_t>(static_cast<float>(cfg_->blend_w1) * factor);
    // The first weight has priority and the second gives way. Weights 14 and 6 with a factor of
    // 0.5 become 15 and 3, which is 18 in total, so the second drops to 1.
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
    // The third weight takes the rest: 10 and 4 with a factor of 1.5 become 7 and 6, leaving 3.
    cfg_->blend_w2 = static_cast<uint8_t>(std::min<int64_t>(16 - c - e, 9));
}

bool VelmoZelBNR::IsDiffBNR() {
    return true;
}

bool VelmoZelBNR::CopyBnrConfig() {
    if (cfg_ == nullptr) return false;
    copy_ = *cfg_;
    return true;
}
