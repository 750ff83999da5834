// SPDX-License-Identifier: Apache-2.0
#pragma once

// Colour correction matrix of the RGB post-processing record: the default matrix, the 3A algorithms' matrix
// and the grey and sepia colour effects. A sub-block of VelmoZelRBGpp; it reads no tuning.

#include "interp/velmozel_block.h"
#include "velmozel/records_yuv.h"

class VELMOZEL_API VelmoZelCCM : public VelmoZelBlock {
  public:
    explicit VelmoZelCCM(ccm_public_config* cfg);
    ~VelmoZelCCM() override = default;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    bool CopyCCMConfig();
    bool IsDiffCCM() { return true; }

  private:
    ccm_public_config* cfg_;
    ccm_public_config saved_config_{};
};
