// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/yuvp1_b0.h"

#include "kernels/yuv/chnr.h"
#include "kernels/yuv/yds.h"
#include "kernels/yuv/yeenr.h"

// Drives three sub-blocks that each fill their own part of one YUV-P1 record. The constructor
// publishes the record, creates the sub-blocks on pointers into it and resets them. Configure and
// Reset publish the record again and pass the same defaults and output to each sub-block in turn.
// The record must outlive the group.
VelmoZelYUV1::VelmoZelYUV1(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                           xo_css_m7_yuvp1_b0_kernel_config* cfg, zel_output* out)
    : cfg_(cfg) {
    out->yuvp1_b0 = cfg;
    chnr_ = new VelmoZelChromaNR(&cfg->chnr);
    yeenr_ = new VelmoZelYEENR(&cfg->y_ee_nr);
    yds_ = new VelmoZelYDownSample(&cfg->yuvp1_yds);
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelYUV1::~VelmoZelYUV1() {
    // The group owns the sub-blocks but not the record they point into, so the record is left
    // alone.
    delete chnr_;
    delete yeenr_;
    delete yds_;
    chnr_ = nullptr;
    yeenr_ = nullptr;
    yds_ = nullptr;
}

void VelmoZelYUV1::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             zel_output* out, xo_cp_output*) {
    // Set again every frame, so a record withdrawn earlier is offered again. Unlike Reset, this
    // path runs all three sub-blocks without checking in between.
    out->yuvp1_b0 = cfg_;
    chnr_->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    yeenr_->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    yds_->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
}

void VelmoZelYUV1::Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                         zel_output* out, xo_cp_output*) {
    // A sub-block that withdrew the record ends the resets.
    out->yuvp1_b0 = cfg_;
    chnr_->Reset(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    if (out->yuvp1_b0 == nullptr) return;
    yeenr_->Reset(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    if (out->yuvp1_b0 == nullptr) return;
    yds_->Reset(sub_context_.Fresh(params), rt, defaults, out, nullptr);
}
