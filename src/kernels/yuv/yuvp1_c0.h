// SPDX-License-Identifier: Apache-2.0
#pragma once

// The YUV-P1 group of C0 silicon: chroma noise reduction, Y down-sampling and the image enhancement filter,
// filling one xo_css_m7_yuvp1_c0_kernel_config.

#include <cstddef>
#include <vector>

#include "interp/group_block.h"
#include "velmozel/records_yuv.h"

class VELMOZEL_API VelmoZelYUVP : public VelmoZelGroupBlock {
  public:
    VelmoZelYUVP(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                 xo_css_m7_yuvp1_c0_kernel_config* cfg, zel_output* out);
    VelmoZelYUVP(const VelmoZelYUVP&) = delete;
    VelmoZelYUVP& operator=(const VelmoZelYUVP&) = delete;

    // Publishes the record, then runs the parts in the order it added them.
    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    bool CheckNUpdateDiff_YUVP() const { return true; }

  private:
    xo_css_m7_yuvp1_c0_kernel_config* cfg_;
};
