// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/yuvp2.h"

#include "kernels/yuv/tcc.h"
#include "kernels/yuv/yds.h"
#include "kernels/yuv/ytm.h"

// Drives tone mapping, down-sampling and colour correction, each filling its own part of one
// YUV-P2 record. The constructor publishes the record, creates the sub-blocks on pointers into it
// and resets them; Configure later repeats the publishing and updates the parts. The record is
// borrowed and must outlive the group.
VelmoZelYUV2::VelmoZelYUV2(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                           xo_css_m7_yuvp2_kernel_config* cfg, zel_output* out)
    : cfg_(cfg) {
    out->yuvp2 = cfg_;
    ytm_ = new VelmoZelYTM(&cfg_->ytm);
    // The type of this pointer selects the YUV-P2 constructor, and with it mode 2 of the
    // down-sampling block.
    yds_ = new VelmoZelYDownSample(&cfg_->yuvp2_yds);
    tcc_ = new VelmoZelTCC(&cfg_->tcc);
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelYUV2::~VelmoZelYUV2() {
    delete ytm_;
    delete yds_;
    delete tcc_;
    ytm_ = nullptr;
    yds_ = nullptr;
    tcc_ = nullptr;
}

void VelmoZelYUV2::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             zel_output* out, xo_cp_output*) {
    out->yuvp2 = cfg_;
    ytm_->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    yds_->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    tcc_->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
}

void VelmoZelYUV2::Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                         zel_output* out, xo_cp_output*) {
    out->yuvp2 = cfg_;
    ytm_->Reset(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    // A null pointer here means the part just reset withdrew the record; returning keeps it
    // withdrawn and leaves the remaining parts without a reset.
    if (out->yuvp2 == nullptr) return;
    yds_->Reset(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    if (out->yuvp2 == nullptr) return;
    tcc_->Reset(sub_context_.Fresh(params), rt, defaults, out, nullptr);
}
