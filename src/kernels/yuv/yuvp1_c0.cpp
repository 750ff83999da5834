// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/yuvp1_c0.h"

#include "kernels/yuv/chnr.h"
#include "kernels/yuv/iefd.h"
#include "kernels/yuv/yds.h"

// Builds the C0 YUV-P1 record in place: the constructor ties each part to one section of the
// record, and reset and configuration both publish the record before running the parts.
VelmoZelYUVP::VelmoZelYUVP(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                           xo_css_m7_yuvp1_c0_kernel_config* cfg, zel_output* out)
    : cfg_(cfg) {
    AddPart<VelmoZelChromaNR>(&cfg->chnr);
    AddPart<VelmoZelYDownSample>(&cfg->yuvp1_yds);
    // Added last, so it runs after down-sampling; the order of these calls is the run order.
    AddPart<VelmoZelIEFd>(&cfg->iefd);
    Reset(params, rt, defaults, out, nullptr);
}

void VelmoZelYUVP::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             zel_output* out, xo_cp_output*) {
    // Published again each frame, so a withdrawal in an earlier frame does not last.
    out->yuvp1_c0 = cfg_;
    ConfigureParts(params, rt, defaults, out);
}

void VelmoZelYUVP::Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                         zel_output* out, xo_cp_output*) {
    // A sub-block that withdrew the record ends the resets.
    out->yuvp1_c0 = cfg_;
    ResetParts(params, rt, defaults, out, out->yuvp1_c0);
}
