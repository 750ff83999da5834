// SPDX-License-Identifier: Apache-2.0
#include "kernels/bayer/vhdr.h"

#include "kernels/tuned_params.h"

#if VELMOZEL_VEK

#include <cmath>
#include <cstring>

#include "defaults/zel_defaults.h"
#include "interp/void_buffer.h"
#include "kernels/tuned_reads.h"
#include "tuning/conversions.h"
#include "velmozel/records_yuv.h"

namespace {

constexpr float kCscScale = 16384.0f;

// A scaled inverse element as the kernel stores it: not finite or outside the signed 32-bit range gives
// -32768; anything else is truncated toward zero and saturated to the 16-bit range.
int16_t StoreInverseElement(float scaled) {
    if (!std::isfinite(scaled) || scaled < -2147483648.0f || scaled >= 2147483648.0f) return INT16_MIN;
    return velmozel::SaturateInt<int16_t>(velmozel::Truncate<int32_t>(scaled));
}

}  // namespace

Vek_Zel_VHDR::Vek_Zel_VHDR(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                           xo_vhdr_config* cfg, zel_output* out, xo_cp_output* cp)
    : cfg_(cfg) {
    Reset(params, rt, defaults, out, cp);
}

Vek_Zel_VHDR::~Vek_Zel_VHDR() = default;

void Vek_Zel_VHDR::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults, zel_output*,
                         xo_cp_output* cp) {
    if (cfg_ != nullptr) defaults.GetVHDR(cfg_);
    if (cp != nullptr) cp->vhdr = cfg_;
}

void Vek_Zel_VHDR::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             zel_output* out, xo_cp_output* cp) {
    if (cfg_ == nullptr) {
        if (cp != nullptr) cp->vhdr = nullptr;
        return;
    }

    // 1. The parts derived from the frame, only with its resolution, curves and exposure.
    if (rt.resolution == nullptr) Lacks(velmozel::KernelNeed::kResolution, false);
    if (rt.tone_curves == nullptr) Lacks(velmozel::KernelNeed::kToneCurves, false);
    if (rt.exposure == nullptr) Lacks(velmozel::KernelNeed::kExposure, false);
    if (rt.resolution != nullptr && rt.tone_curves != nullptr && rt.exposure != nullptr) {
        const exposure_params& e = *rt.exposure;
        const uint32_t total = velmozel::Truncate<uint32_t>(static_cast<float>(e.exposure_time) *
                                                            e.analog_gain * e.digital_gain);
        cfg_->total_exposure[0] = total;
        cfg_->total_exposure[1] = total;

        const tone_curves& tc = *rt.tone_curves;
        if (tc.gamma_lut != nullptr) CalcGammaSamples(tc.gamma_lut, tc.gamma_lut_size, cfg_->gamma_samples);
        if (tc.tone_map_lut != nullptr)
            CalcToneMapSamples(tc.tone_map_lut, tc.tone_map_lut_size, cfg_->tone_map_samples);

        // The conversion settings the RGB post-processing block placed in its record this frame.
        if (out != nullptr && out->rgbpp != nullptr) {
            const csc_public_config& csc = out->rgbpp->csc;
            const auto change = AccountedChange::Fields(Recorder(), cfg_->csc_inverse, cfg_->csc_offset_0,
                                                        velmozel::ChangeCause::kComputed,
                                                        "from the colour-space conversion of the RGB "
                                                        "post-processing record (rgbpp.csc): its matrix, its "
                                                        "offsets negated, the matrix inverted",
                                                        {&csc.matrix[0], &csc.offsets[0]});
            AccountedChange cds_change(Recorder(), cfg_->cds, velmozel::ChangeCause::kComputed,
                                       "a copy of the RGB post-processing record's rgbpp.cds",
                                       {&out->rgbpp->cds.coeffs[0], &out->rgbpp->cds.norm_shift});
            std::memcpy(cfg_->csc_matrix, csc.matrix, sizeof(cfg_->csc_matrix));
            cfg_->csc_offset_0 = csc.offsets[0];
            for (int i = 0; i < 3; ++i)
                cfg_->csc_offsets_neg[i] = static_cast<int16_t>(static_cast<uint16_t>(-csc.offsets[i]));
            CalcCscInverse(csc.matrix, cfg_->csc_inverse);
            cfg_->cds = out->rgbpp->cds;
        }
    }

    // 2. The tuned fields.
    CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, CalcFrameUseInd(rt.frame_use));

    // 3. Publish.
    if (cp != nullptr) cp->vhdr = cfg_;
}

void Vek_Zel_VHDR::CalcGammaSamples(const float* gamma_lut, int32_t n, float* samples) {
    // An empty curve leaves the samples as they are.
    if (gamma_lut == nullptr || n <= 0) return;
    const float s = 1.0f / static_cast<float>(n - 1);
    for (int i = 0; i < kGammaSamples; ++i) {
        const float t = static_cast<float>(i) / 1023.0f;
        const float p = t / s;
        const int32_t k = velmozel::Truncate<int32_t>(p);
        if (k >= n - 1) {
            samples[i] = gamma_lut[n - 1];
        } else {
            const float f = t * static_cast<float>(n - 1) - static_cast<float>(k);
            samples[i] = gamma_lut[k] * (1.0f - f) + gamma_lut[k + 1] * f;
        }
    }
}

void Vek_Zel_VHDR::CalcToneMapSamples(const float* tone_map_lut, int32_t m, float* samples) {
    // An empty curve leaves the samples as they are.
    if (tone_map_lut == nullptr || m <= 0) return;
    const float s2 = 1.0f / static_cast<float>(m - 1);
    for (int j = 0; j < kToneMapSamples; ++j) {
        // 0, then 2^-16, 2^-15, ..., 0.5, 1.0.
        const float x = j == 0 ? 0.0f : std::ldexp(1.0f, j - 17);
        const int32_t k = velmozel::Truncate<int32_t>(x / s2);
        if (k >= m - 1) {
            samples[j] = tone_map_lut[m - 1];
        } else {
            // The normalised distance from the lower point, as for the gamma samples.
            const float w = x * static_cast<float>(m - 1) - static_cast<float>(k);
            samples[j] = tone_map_lut[k] * (1.0f - w) + tone_map_lut[k + 1] * w;
        }
    }
}

void Vek_Zel_VHDR::CalcCscInverse(const int16_t matrix[9], int16_t inverse[9]) {
    float a[3][3];
    for (int i = 0; i < 9; ++i) a[i / 3][i % 3] = static_cast<float>(matrix[i]) / kCscScale;

    // Cofactors c[i][j] of a; the inverse is the transposed cofactor matrix over the determinant.
    float c[3][3];
    c[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    c[0][1] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    c[0][2] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    c[1][0] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    c[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    c[1][2] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    c[2][0] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    c[2][1] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    c[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    const float det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2];

    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) inverse[3 * i + j] = StoreInverseElement(c[j][i] / det * kCscScale);
    }
}

bool Vek_Zel_VHDR::CalcVHDRFloatDomain(TunedReads& reads, std::vector<CPFF*> const& cpffs,
                                       Array2DInterpMachine const& machines, int param_id,
                                       OrlaZelRuntimeParams rt, int use_ind, float* out) {
    // The two bytes of the value, in room that an element of any width fits.
    uint32_t value = 0;
    int16_t two_bytes = 0;
    if (reads.Read(param_id, two_bytes) != ReadOutcome::kTuned) return false;
    std::memcpy(&value, &two_bytes, sizeof two_bytes);
    // The value is fixed-point by the precision of the parameter read.
    ISP const* isp = nullptr;
    InterpMachine const* param_machines = nullptr;
    RecordParam const* param = GetParam(static_cast<xo_ume_frame_use>(use_ind), rt.tuning_index, Blocks_VHDR,
                                        cpffs, param_id, machines, &isp, &param_machines);
    const TunedParamSpec& row = *FindTunedParam(TunedReader::kVhdr, param_id);
    VoidBuffer fixed(1, row.type, static_cast<Precision>(param->precision), &value);
    *out = fixed.GetBufferValue(0);
    return true;
}

void Vek_Zel_VHDR::PutTwoBytes(size_t offset, int16_t value) {
    std::memcpy(reinterpret_cast<unsigned char*>(cfg_) + offset, &value, sizeof(value));
}

bool Vek_Zel_VHDR::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                           Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                           OrlaZelRuntimeParams rt, int use_ind) {
    // 1. The default record.
    xo_vhdr_config def;
    defaults.GetVHDR(&def);
    TunedReads reads(Frame(), TunedReader::kVhdr, cpffs, machines, rt, use_ind);

    // 2, 3. Parameters 0..9 as two-byte results. A byte field takes the low byte (the high byte lands on the
    // next field, which the next parameter writes, or on padding); tuned_2 and tuned_3 take the low 16 bits
    // and keep their high 16 bits. A missing parameter copies the whole field from the default record.
    auto two_bytes = [&](int param_id, auto& field, const auto& fallback) {
        int16_t v = 0;
        if (reads.Read(param_id, v) == ReadOutcome::kTuned)
            PutTwoBytes(FindTunedParam(TunedReader::kVhdr, param_id)->field.offset, v);
        else
            field = fallback;
    };
    auto real = [&](int param_id, float& field, float fallback) {
        if (!CalcVHDRFloatDomain(reads, cpffs, machines, param_id, rt, use_ind, &field)) field = fallback;
    };
    two_bytes(0, cfg_->tuned_0, def.tuned_0);
    two_bytes(1, cfg_->tuned_1, def.tuned_1);
    two_bytes(2, cfg_->tuned_2, def.tuned_2);
    two_bytes(3, cfg_->tuned_3, def.tuned_3);
    real(4, cfg_->tuned_4, def.tuned_4);
    real(5, cfg_->tuned_5, def.tuned_5);
    real(6, cfg_->tuned_6, def.tuned_6);
    real(7, cfg_->tuned_7, def.tuned_7);
    two_bytes(8, cfg_->tuned_8, def.tuned_8);
    two_bytes(9, cfg_->tuned_9, def.tuned_9);
    return true;
}

#endif  // VELMOZEL_VEK
