// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/ytm.h"

#include "defaults/zel_defaults.h"

// Writes the built-in Y tone-mapping default into the caller's record on both Configure and Reset,
// using no tuning or frame parameters. Reset also saves a copy, which Configure does not refresh.
VelmoZelYTM::VelmoZelYTM(yuvp2_ytm_public_config* cfg) : cfg_(cfg), saved_config_() {}

VelmoZelYTM::~VelmoZelYTM() = default;

void VelmoZelYTM::Configure(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults, zel_output*,
                            xo_cp_output*) {
    CalcStaticYTMConfig(defaults);
}

void VelmoZelYTM::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults, zel_output*,
                        xo_cp_output*) {
    CalcStaticYTMConfig(defaults);
    // Comes after the default is written, so the copy matches the reset record.
    CopyYTMConfig();
}

bool VelmoZelYTM::CalcStaticYTMConfig(Zel_Defaults& defaults) {
    defaults.GetYTM(cfg_);
    return true;
}

bool VelmoZelYTM::CopyYTMConfig() {
    if (cfg_ == nullptr) return false;
    saved_config_ = *cfg_;
    return true;
}
