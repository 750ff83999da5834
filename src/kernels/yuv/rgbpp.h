// SPDX-License-Identifier: Apache-2.0
#pragma once

// The RGB post-processing group: one record filled by three sub-blocks, the colour correction matrix, the
// gamma curve, and the colour-space conversion with chroma down-scaling, called in that order.

#include "interp/group_block.h"
#include "velmozel/records_yuv.h"

class VELMOZEL_API VelmoZelRBGpp : public VelmoZelGroupBlock {
  public:
    VelmoZelRBGpp(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                  xo_css_m7_rgbpp_kernel_config* cfg, zel_output* out);
    VelmoZelRBGpp(const VelmoZelRBGpp&) = delete;
    VelmoZelRBGpp& operator=(const VelmoZelRBGpp&) = delete;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    bool CheckNUpdateDiff_RGBPP() { return true; }

  private:
    xo_css_m7_rgbpp_kernel_config* cfg_;
};
