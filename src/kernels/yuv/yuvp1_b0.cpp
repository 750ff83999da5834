// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/yuvp1_b0.h"

#include "kernels/yuv/chnr.h"
#include "kernels/yuv/yds.h"
#include "kernels/yuv/yeenr.h"

// Builds the B0 YUV-P1 record from three parts, each given a pointer to its own section of the
// shared record, so every part writes its results straight into what the group publishes.
VelmoZelYUV1::VelmoZelYUV1(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                           xo_css_m7_yuvp1_b0_kernel_config* cfg, zel_output* out)
    : cfg_(cfg) {
    AddPart<VelmoZelChromaNR>(&cfg->chnr);
    AddPart<VelmoZelYEENR>(&cfg->y_ee_nr);
    AddPart<VelmoZelYDownSample>(&cfg->yuvp1_yds);
    // Comes last because ResetParts can only reset parts already added.
    Reset(params, rt, defaults, out, nullptr);
}

void VelmoZelYUV1::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             zel_output* out, xo_cp_output*) {
    // Set before the parts run, since setting it afterwards would undo a withdrawal by a part.
    out->yuvp1_b0 = cfg_;
    ConfigureParts(params, rt, defaults, out);
}

void VelmoZelYUV1::Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                         zel_output* out, xo_cp_output*) {
    // A sub-block that withdrew the record ends the resets.
    out->yuvp1_b0 = cfg_;
    ResetParts(params, rt, defaults, out, out->yuvp1_b0);
}
