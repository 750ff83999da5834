// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/yuvp2.h"

#include "kernels/yuv/tcc.h"
#include "kernels/yuv/yds.h"
#include "kernels/yuv/ytm.h"

// Builds the YUV-P2 record in place from three parts that each write their own section, with the
// record published before the parts are reset or configured.
VelmoZelYUV2::VelmoZelYUV2(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                           xo_css_m7_yuvp2_kernel_config* cfg, zel_output* out)
    : cfg_(cfg) {
    AddPart<VelmoZelYTM>(&cfg_->ytm);
    // The type of this pointer selects the down-sampling constructor for YUV-P2 mode.
    AddPart<VelmoZelYDownSample>(&cfg_->yuvp2_yds);
    AddPart<VelmoZelTCC>(&cfg_->tcc);
    Reset(params, rt, defaults, out, nullptr);
}

void VelmoZelYUV2::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             zel_output* out, xo_cp_output*) {
    out->yuvp2 = cfg_;
    ConfigureParts(params, rt, defaults, out);
}

void VelmoZelYUV2::Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                         zel_output* out, xo_cp_output*) {
    // Restores the pointer first, because ResetParts is handed its current value.
    out->yuvp2 = cfg_;
    ResetParts(params, rt, defaults, out, out->yuvp2);
}
