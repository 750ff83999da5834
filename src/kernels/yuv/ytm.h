// SPDX-License-Identifier: Apache-2.0
#pragma once

// Y tone mapping of the YUV-P2 record: the built-in luma curve, copied every frame.

#include "interp/velmozel_block.h"
#include "velmozel/records_yuv.h"

class VELMOZEL_API VelmoZelYTM : public VelmoZelBlock {
  public:
    // The owning YUV-P2 group resets this block; the constructor does not.
    explicit VelmoZelYTM(yuvp2_ytm_public_config* cfg);
    ~VelmoZelYTM() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // The default curve and tail word into the record.
    bool CalcStaticYTMConfig(Zel_Defaults& defaults);

    bool IsDiffYTM() const { return true; }
    bool CopyYTMConfig();

  private:
    yuvp2_ytm_public_config* cfg_;
    yuvp2_ytm_public_config saved_config_;
};
