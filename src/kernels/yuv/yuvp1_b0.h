// SPDX-License-Identifier: Apache-2.0
#pragma once

// The YUV-P1 group of B0 silicon: chroma noise reduction, Y edge enhancement and noise reduction, and Y
// down-sampling, filling one xo_css_m7_yuvp1_b0_kernel_config.

#include "interp/group_block.h"
#include "velmozel/records_yuv.h"

class VELMOZEL_API VelmoZelYUV1 : public VelmoZelGroupBlock {
  public:
    VelmoZelYUV1(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                 xo_css_m7_yuvp1_b0_kernel_config* cfg, zel_output* out);
    VelmoZelYUV1(const VelmoZelYUV1&) = delete;
    VelmoZelYUV1& operator=(const VelmoZelYUV1&) = delete;

    // Publishes the record, then runs the parts in the order it added them.
    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    bool CheckNUpdateDiff_YUV1() const { return true; }

  private:
    xo_css_m7_yuvp1_b0_kernel_config* cfg_;
};
