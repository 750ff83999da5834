// SPDX-License-Identifier: Apache-2.0
#include "kernels/yuv/yuvp1_c0.h"

#include "kernels/yuv/chnr.h"
#include "kernels/yuv/iefd.h"
#include "kernels/yuv/yds.h"

// Drives chroma noise reduction, Y down-sampling and the image enhancement filter, each filling
// its own part of one YUV-P1 record. The constructor only creates the sub-blocks; the Reset it
// ends with publishes the record and gives the parts their first values. Configure then runs per
// frame in the same order. The record belongs to the caller and must outlive the group.
VelmoZelYUVP::VelmoZelYUVP(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                           xo_css_m7_yuvp1_c0_kernel_config* cfg, zel_output* out)
    : cfg_(cfg) {
    chnr_ = new VelmoZelChromaNR(&cfg->chnr);
    yds_ = new VelmoZelYDownSample(&cfg->yuvp1_yds);
    iefd_ = new VelmoZelIEFd(&cfg->iefd);
    // All three sub-blocks must exist by now, because Reset calls through their pointers.
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelYUVP::~VelmoZelYUVP() {
    delete chnr_;
    delete yds_;
    delete iefd_;
    chnr_ = nullptr;
    yds_ = nullptr;
    iefd_ = nullptr;
}

void VelmoZelYUVP::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             zel_output* out, xo_cp_output*) {
    // Published before the sub-blocks run, so that one of them can still withdraw it through out.
    out->yuvp1_c0 = cfg_;
    chnr_->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    yds_->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    iefd_->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
}

void VelmoZelYUVP::Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                         zel_output* out, xo_cp_output*) {
    // A sub-block that withdrew the record ends the resets.
    out->yuvp1_c0 = cfg_;
    chnr_->Reset(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    if (out->yuvp1_c0 == nullptr) return;
    yds_->Reset(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    if (out->yuvp1_c0 == nullptr) return;
    iefd_->Reset(sub_context_.Fresh(params), rt, defaults, out, nullptr);
}

bool VelmoZelYUVP::CalcYUVPDomain(const std::vector<CPFF*>& cpffs, const Array2DInterpMachine& machines,
                                  int param_id, const OrlaZelRuntimeParams& rt, xo_ume_frame_use use_ind,
                                  Type type, void* dest, size_t dest_bytes) {
    // Uses the Blocks_IEFD tuning, so param_id counts within that block; dest must have room for
    // dest_bytes bytes.
    return CalcTunedParam(Blocks_IEFD, cpffs, machines, param_id, rt, use_ind, type, dest, dest_bytes);
}
