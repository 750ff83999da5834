// SPDX-License-Identifier: Apache-2.0
#pragma once

// Chroma noise reduction: the `chnr` part of both YUV-P1 records.

#include <cstddef>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_yuv.h"

class VELMOZEL_API VelmoZelChromaNR : public VelmoZelBlock {
  public:
    // Stores the record pointer only; the owning YUV-P1 group resets the block.
    explicit VelmoZelChromaNR(yuvp1_chnr_public_config* cfg);

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    bool CalcStaticCHNRConfig(Zel_Defaults& defaults);
    bool CalcDynamicDomainParams(const std::vector<CPFF*>& cpffs, const Array2DInterpMachine& machines,
                                 Zel_Defaults& defaults, const OrlaZelRuntimeParams& rt,
                                 xo_ume_frame_use use_ind);
    // One parameter of the chroma noise-reduction tuning into `dest` (`dest_bytes` bytes); false when it is
    // missing or cannot be evaluated.
    bool CalcCNRDomain(const std::vector<CPFF*>& cpffs, const Array2DInterpMachine& machines, int param_id,
                       const OrlaZelRuntimeParams& rt, xo_ume_frame_use use_ind, Type type, void* dest,
                       size_t dest_bytes);

    // Keeps the symmetric 5-tap filter (tap2, tap1, centre, tap1, tap2) summing to 32.
    static void CheckFilterValidity(yuvp1_chnr_public_config* cfg);
    // Moves the filter towards the identity (factor below 1) or towards stronger smoothing (above 1).
    void AdjustDenoise(float factor);

    bool CopyCNRConfig();
    bool IsDiffCNR() const { return true; }

  private:
    yuvp1_chnr_public_config* cfg_;
    yuvp1_chnr_public_config saved_config_;
};
