// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/rgbpp.h"

#include "kernels/yuv/ccm.h"
#include "kernels/yuv/csc.h"
#include "kernels/yuv/gamma.h"

// A null record gives sub-blocks without records; they withdraw the record from the output.
VelmoZelRBGpp::VelmoZelRBGpp(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             xo_css_m7_rgbpp_kernel_config* cfg, zel_output* out)
    : cfg_(cfg) {
    AddPart<VelmoZelCCM>(cfg_ != nullptr ? &cfg_->ccm : nullptr);
    AddPart<VelmoZelgamma>(cfg_ != nullptr ? &cfg_->gamma : nullptr);
    // A member's address must not be formed through a null record, so each pointer is chosen
    // separately and passed on as null.
    AddPart<VelmoZelCSC>(cfg_ != nullptr ? &cfg_->csc : nullptr, cfg_ != nullptr ? &cfg_->cds : nullptr);
    // Must follow the AddPart calls, since Reset works through the parts they add.
    Reset(params, rt, defaults, out, nullptr);
}

void VelmoZelRBGpp::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                              zel_output* out, xo_cp_output*) {
    out->rgbpp = cfg_;
    ConfigureParts(params, rt, defaults, out);
}

void VelmoZelRBGpp::Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                          zel_output* out, xo_cp_output*) {
    // Set before ResetParts, which is handed this same field; assigning it afterwards would bring
    // back a record that a sub-block had withdrawn.
    out->rgbpp = cfg_;
    ResetParts(params, rt, defaults, out, out->rgbpp);
}
