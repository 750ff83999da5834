// SPDX-License-Identifier: Apache-2.0
#include "kernels/bayer/lin.h"

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"
#include "tuning/conversions.h"

namespace {

// Saturation level (position in the 2x2 cell, sensor order) used for the curves GR, R, B, GB, by colour
// order.
const int kLevelByColorOrder[4][4] = {
    {0, 1, 2, 3},  // Gr R / B Gb
    {1, 0, 3, 2},  // R Gr / Gb B
    {2, 3, 0, 1},  // B Gb / Gr R
    {3, 2, 1, 0},  // Gb B / R Gr
};

// The characterisation record's colour order; an absent general record or a value above 3 reads as 0.
uint16_t ColorOrder(const xo_cmc_t& cmc) {
    if (cmc.cmc_general == nullptr) return 0;
    const uint16_t order = cmc.cmc_general->color_order;
    // The result indexes the four rows of kLevelByColorOrder, so it must stay within 0 to 3.
    return order <= 3 ? order : 0;
}

}  // namespace

VelmoZelLin::VelmoZelLin(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                         xo_css_m7_lin_kernel_config* cfg, zel_output* out)
    : cfg_(cfg) {
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelLin::~VelmoZelLin() = default;

void VelmoZelLin::Reset(const zel_parameters& params, OrlaZelRuntimeParams, Zel_Defaults& defaults,
                        zel_output* out, xo_cp_output*) {
    if (cfg_ != nullptr) CalcStaticLinConfig(defaults, *cfg_);
    if (params.cmc != nullptr && params.cmc->cmc_saturation_level != nullptr) {
        const xo_ume_color_channels no_black_level{};
        ApplySaturationLevel(ColorOrder(*params.cmc), params.cmc->cmc_saturation_level, &no_black_level);
        out->lin = cfg_;
    } else {
        out->lin = nullptr;
        Lacks(params.cmc == nullptr ? velmozel::KernelNeed::kCharacterisation
                                    : velmozel::KernelNeed::kSaturationLevel,
              true);
    }
    CopyLinConfig();
}

void VelmoZelLin::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                            zel_output* out, xo_cp_output*) {
    if (cfg_ != nullptr)
        CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, CalcFrameUseInd(rt.frame_use));
    if (params.cmc != nullptr && params.cmc->cmc_saturation_level != nullptr) {
        const xo_ume_color_channels no_black_level{};
        const xo_ume_color_channels* black_level =
            rt.color_params != nullptr ? &rt.color_params->black_level : &no_black_level;
        ApplySaturationLevel(ColorOrder(*params.cmc), params.cmc->cmc_saturation_level, black_level);
        if (rt.color_params == nullptr) Lacks(velmozel::KernelNeed::kColorParams, false);
    } else {
        // The curves stay as read, unscaled.
        Lacks(params.cmc == nullptr ? velmozel::KernelNeed::kCharacterisation
                                    : velmozel::KernelNeed::kSaturationLevel,
              false);
    }
    out->lin = cfg_;
    CopyLinConfig();
}

bool VelmoZelLin::CalcStaticLinConfig(Zel_Defaults& defaults, xo_css_m7_lin_kernel_config& cfg) {
    xo_css_m7_lin_kernel_config d{};
    defaults.GetLin(&d);
    TunedReads::CopyDefaults(TunedReader::kLin, cfg, d);
    return true;
}

bool VelmoZelLin::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                          Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                          OrlaZelRuntimeParams const& rt, int use_ind) {
    xo_css_m7_lin_kernel_config def{};
    defaults.GetLin(&def);
    // Each curve in the table's order (GR, GB, R, B), over a curve of zeros: a parameter with fewer than 65
    // values leaves the rest of the curve at 0.
    TunedReads reads(Frame(), TunedReader::kLin, cpffs, machines, rt, use_ind);
    for (const TunedParamSpec& row : TunedRowsOf(TunedReader::kLin)) {
        int16_t* curve =
            reinterpret_cast<int16_t*>(reinterpret_cast<unsigned char*>(cfg_) + row.field.offset);
        const int16_t* default_curve =
            reinterpret_cast<const int16_t*>(reinterpret_cast<const unsigned char*>(&def) + row.field.offset);
        uint16_t tuned[kCurveSize] = {};
        if (reads.Read(row, tuned) == ReadOutcome::kTuned) {
            ConvertParamPrecision(tuned, curve);
        } else {
            for (int i = 0; i < kCurveSize; ++i) curve[i] = default_curve[i];
        }
    }
    return true;
}

void VelmoZelLin::ConvertParamPrecision(const uint16_t* src, int16_t* dst) {
    // The largest input, 65535, becomes 2047, so each result fits the signed 16-bit entry and the
    // upper limit used by UpdateLinTable.
    for (int i = 0; i < kCurveSize; ++i) dst[i] = static_cast<int16_t>(src[i] >> 5);
}

void VelmoZelLin::UpdateLinTable(float factor, int16_t* curve) {
    for (int i = 0; i < kCurveSize; ++i) {
        const float scaled = static_cast<float>(curve[i]) * factor;
        // Add one half in double, truncate, and limit to [-2048, 2047].
        curve[i] = velmozel::TruncateClamped<int16_t>(static_cast<double>(scaled) + 0.5, -2048, 2047);
    }
}

void VelmoZelLin::ApplySaturationLevel(uint16_t color_order, const cmc_saturation_level_t* saturation,
                                       const xo_ume_color_channels* black_level) {
    if (cfg_ == nullptr || saturation == nullptr) return;
    // The same bound as in ColorOrder, repeated because this method is public and the value
    // indexes a table.
    if (color_order > 3) color_order = 0;
    // The order GR, R, B, GB must match the columns of kLevelByColorOrder, since k selects both
    // the curve and the column.
    int16_t* const curves[4] = {cfg_->curve_lut_GR, cfg_->curve_lut_R, cfg_->curve_lut_B, cfg_->curve_lut_GB};
    for (int k = 0; k < 4; ++k) {
        float d = static_cast<float>(saturation->saturation[kLevelByColorOrder[color_order][k]]);
        // The black level is indexed by k directly, in curve order, while the saturation level
        // goes through the colour-order table. For order 1 and k = 0, the GR curve uses
        // saturation[1] and channel[0].
        if (black_level != nullptr) d -= black_level->channel[k];
        // A NaN black level leaves d unordered, so it takes the fall-back factor like a non-positive d.
        const float factor = d > 0.0f ? 1023.0f / d : 100.0f;
        // A level of 1087 with black level 64 leaves 1023, hence factor 1; a smaller difference
        // raises the curve.
        UpdateLinTable(factor, curves[k]);
    }
}

bool VelmoZelLin::IsDiffLin() {
    return true;
}

bool VelmoZelLin::CopyLinConfig() {
    if (cfg_ == nullptr) return false;
    // Taken after scaling, so last_ holds the curves as published and not the tuned input.
    last_ = *cfg_;
    return true;
}
