// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/yds.h"

#include "defaults/zel_defaults.h"

// Writes the built-in down-sampling default into one of two record types. The constructor that
// runs fixes the mode and stores the matching pointer, leaving the other null, and every later
// step branches on that mode. Configure and Reset both write the default; Reset then also saves a
// copy of it. The record belongs to the caller and must outlive the block.
VelmoZelYDownSample::VelmoZelYDownSample(yuvp1_yds_public_config* cfg)
    : yds_mode_(1), cfg_p1_(cfg), cfg_p2_(nullptr), saved_config_p1_{}, saved_config_p2_{} {}

VelmoZelYDownSample::VelmoZelYDownSample(yuvp2_yds_public_config* cfg)
    : yds_mode_(2), cfg_p1_(nullptr), cfg_p2_(cfg), saved_config_p1_{}, saved_config_p2_{} {}

void VelmoZelYDownSample::Configure(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults,
                                    zel_output*, xo_cp_output*) {
    CalcStaticYDSConfig(defaults);
}

void VelmoZelYDownSample::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults,
                                zel_output*, xo_cp_output*) {
    CalcStaticYDSConfig(defaults);
    // Must follow the default write, since it copies whatever the record holds at that moment.
    CopyDSConfig();
}

bool VelmoZelYDownSample::CalcStaticYDSConfig(Zel_Defaults& defaults) {
    if (yds_mode_ == 2) {
        defaults.GetYDSP2(cfg_p2_);
    } else if (yds_mode_ == 1) {
        defaults.GetYDSP1(cfg_p1_);
    }
    return true;
}

bool VelmoZelYDownSample::CopyDSConfig() {
    if (yds_mode_ == 1 && cfg_p1_ != nullptr) {
        saved_config_p1_ = *cfg_p1_;
        return true;
    }
    if (yds_mode_ == 2 && cfg_p2_ != nullptr) {
        saved_config_p2_ = *cfg_p2_;
        return true;
    }
    return false;
}
