// SPDX-License-Identifier: Apache-2.0
#pragma once

// Y down-sampling: the `yuvp1_yds` part of both YUV-P1 records, or the `yuvp2_yds` part of the YUV-P2 record.
// It reads no tuning; every frame it writes the built-in default.

#include "interp/velmozel_block.h"
#include "velmozel/records_yuv.h"

class VELMOZEL_API VelmoZelYDownSample : public VelmoZelBlock {
  public:
    // YUV-P1 mode (1) and YUV-P2 mode (2). Neither constructor resets the block; the owning group does.
    explicit VelmoZelYDownSample(yuvp1_yds_public_config* cfg);
    explicit VelmoZelYDownSample(yuvp2_yds_public_config* cfg);

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    bool CalcStaticYDSConfig(Zel_Defaults& defaults);
    bool CopyDSConfig();
    bool IsDiffDS() const { return true; }

  private:
    int yds_mode_;
    yuvp1_yds_public_config* cfg_p1_;
    yuvp2_yds_public_config* cfg_p2_;
    yuvp1_yds_public_config saved_config_p1_;
    yuvp2_yds_public_config saved_config_p2_;
};
