// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/rgbpp.h"

#include "kernels/yuv/ccm.h"
#include "kernels/yuv/csc.h"
#include "kernels/yuv/gamma.h"

// A null record gives sub-blocks without records; they withdraw the record from the output.
VelmoZelRBGpp::VelmoZelRBGpp(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             xo_css_m7_rgbpp_kernel_config* cfg, zel_output* out)
    : cfg_(cfg) {
    // The record is published before the sub-blocks exist because Reset, called at the end, tests
    // out->rgbpp to learn whether one of them withdrew it.
    out->rgbpp = cfg_;
    ccm_ = new VelmoZelCCM(cfg_ != nullptr ? &cfg_->ccm : nullptr);
    gamma_ = new VelmoZelgamma(cfg_ != nullptr ? &cfg_->gamma : nullptr);
    csc_ = new VelmoZelCSC(cfg_ != nullptr ? &cfg_->csc : nullptr, cfg_ != nullptr ? &cfg_->cds : nullptr);
    // Reset comes last since it calls through all three pointers.
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelRBGpp::~VelmoZelRBGpp() {
    delete ccm_;
    delete gamma_;
    delete csc_;
    ccm_ = nullptr;
    gamma_ = nullptr;
    csc_ = nullptr;
}

void VelmoZelRBGpp::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                              zel_output* out, xo_cp_output*) {
    // Publishing again on each call undoes a withdrawal left in the output by an earlier one.
    // Unlike Reset, this path runs all three sub-blocks without testing the pointer in between.
    out->rgbpp = cfg_;
    ccm_->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    gamma_->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    csc_->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
}

void VelmoZelRBGpp::Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                          zel_output* out, xo_cp_output*) {
    out->rgbpp = cfg_;
    ccm_->Reset(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    // Null here means the colour matrix block withdrew the record, so the later sub-blocks are not
    // reset and the output stays without it.
    if (out->rgbpp == nullptr) return;
    gamma_->Reset(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    if (out->rgbpp == nullptr) return;
    csc_->Reset(sub_context_.Fresh(params), rt, defaults, out, nullptr);
}
