// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/ccm.h"

#include "defaults/zel_defaults.h"
#include "tuning/conversions.h"
#include "velmozel/effects.h"

namespace {

// Every row 0.3, 0.5, 0.2 in 13-bit fixed point.
constexpr int16_t kGreyMatrix[9] = {2458, 4095, 1638, 2458, 4095, 1638, 2458, 4095, 1638};

// Same 13-bit scale as the grey matrix. The rows sum to 11066, 9854 and 7675, so a neutral input
// is scaled by about 1.35 in red, 1.20 in green and 0.94 in blue.
constexpr int16_t kSepiaMatrix[9] = {
    3219, 6299, 1548,  // R
    2859, 5619, 1376,  // G
    2228, 4374, 1073,  // B
};

}  // namespace

VelmoZelCCM::VelmoZelCCM(ccm_public_config* cfg) : cfg_(cfg) {}

void VelmoZelCCM::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults, zel_output* out,
                        xo_cp_output*) {
    if (cfg_ == nullptr) {
        out->rgbpp = nullptr;
        return;
    }
    defaults.GetCCM(cfg_);
    saved_config_ = *cfg_;
}

void VelmoZelCCM::Configure(const zel_parameters&, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                            zel_output* out, xo_cp_output*) {
    if (cfg_ == nullptr) {
        out->rgbpp = nullptr;
        return;
    }
    // Starting from the defaults on each call keeps an earlier grey or sepia matrix from
    // persisting once its effect is switched off.
    defaults.GetCCM(cfg_);

    // The 3A algorithms' matrix, 8192 = 1.0, rounded half away from zero in double precision.
    if (rt.color_params == nullptr) Lacks(velmozel::KernelNeed::kColorParams, false);
    if (rt.color_params != nullptr) {
        // For example, a coefficient of 1.5 is stored as 12288 and -0.25 as -2048.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                cfg_->matrix[3 * r + c] = velmozel::RoundHalfAway<int16_t>(
                    static_cast<double>(rt.color_params->color_matrix[r][c]) * 8192.0);
    }

    // Constructed after the 3A matrix is written and before the effect loops, so its scope covers
    // the effect's writes alone.
    AccountedChange change(Recorder(), *cfg_, velmozel::ChangeCause::kEffect,
                           "the black-and-white, grayscale or sepia effect: a fixed matrix");
    if (rt.effects & (effect_black_white | effect_grayscale))
        for (int i = 0; i < 9; ++i) cfg_->matrix[i] = kGreyMatrix[i];

    // After the grey matrix, so sepia wins when both are requested.
    if (rt.effects & effect_sepia)
        for (int i = 0; i < 9; ++i) cfg_->matrix[i] = kSepiaMatrix[i];
}

// Configure does not update saved_config_; after Reset, only this call brings it level with the
// record.
bool VelmoZelCCM::CopyCCMConfig() {
    if (cfg_ == nullptr) return false;
    saved_config_ = *cfg_;
    return true;
}
