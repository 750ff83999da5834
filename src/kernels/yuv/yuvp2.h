// SPDX-License-Identifier: Apache-2.0
#pragma once

// The YUV-P2 group: Y tone mapping, Y down-sampling and total colour correction in one record.

#include "interp/group_block.h"
#include "velmozel/records_yuv.h"

class VELMOZEL_API VelmoZelYUV2 : public VelmoZelGroupBlock {
  public:
    VelmoZelYUV2(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                 xo_css_m7_yuvp2_kernel_config* cfg, zel_output* out);
    VelmoZelYUV2(const VelmoZelYUV2&) = delete;
    VelmoZelYUV2& operator=(const VelmoZelYUV2&) = delete;

    // Publishes the record, then configures tone mapping, down-sampling and colour correction in that order.
    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    // Publishes the record and resets the three parts in the same order, stopping when one withdrew it.
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    bool CheckNUpdateDiff_YUV2() const { return true; }

  private:
    xo_css_m7_yuvp2_kernel_config* cfg_;
};
