// SPDX-License-Identifier: Apache-2.0
#pragma once

// The YUV-P1 group of C0 silicon: chroma noise reduction, Y down-sampling and the image enhancement filter,
// filling one xo_css_m7_yuvp1_c0_kernel_config.

#include <cstddef>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_yuv.h"

class VelmoZelChromaNR;
class VelmoZelYDownSample;
class VelmoZelIEFd;

class VELMOZEL_API VelmoZelYUVP : public VelmoZelBlock {
  public:
    VelmoZelYUVP(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                 xo_css_m7_yuvp1_c0_kernel_config* cfg, zel_output* out);
    ~VelmoZelYUVP() override;
    VelmoZelYUVP(const VelmoZelYUVP&) = delete;
    VelmoZelYUVP& operator=(const VelmoZelYUVP&) = delete;

    // Publishes the record, then runs the sub-blocks in member order.
    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    bool CheckNUpdateDiff_YUVP() const { return true; }
    // One parameter of the image-enhancement tuning into `dest` (`dest_bytes` bytes); false when it is
    // missing or cannot be evaluated.
    bool CalcYUVPDomain(const std::vector<CPFF*>& cpffs, const Array2DInterpMachine& machines, int param_id,
                        const OrlaZelRuntimeParams& rt, xo_ume_frame_use use_ind, Type type, void* dest,
                        size_t dest_bytes);

  private:
    xo_css_m7_yuvp1_c0_kernel_config* cfg_;
    VelmoZelChromaNR* chnr_;
    VelmoZelYDownSample* yds_;
    VelmoZelIEFd* iefd_;
    // Each sub-block call receives its own fresh copy of the context.
    ContextCopy sub_context_;
};
