// SPDX-License-Identifier: Apache-2.0
#pragma once

// Y edge enhancement and noise reduction: the `y_ee_nr` part of the B0 YUV-P1 record.

#include <cstddef>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_yuv.h"

class VELMOZEL_API VelmoZelYEENR : public VelmoZelBlock {
  public:
    // Stores the record pointer only; the owning YUV-P1 group resets the block.
    explicit VelmoZelYEENR(yuvp1_y_ee_nr_public_config* cfg);

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    bool CalcStaticYEENRConfig(Zel_Defaults& defaults);
    bool CalcDynamicDomainParams(const std::vector<CPFF*>& cpffs, const Array2DInterpMachine& machines,
                                 Zel_Defaults& defaults, const OrlaZelRuntimeParams& rt,
                                 xo_ume_frame_use use_ind);
    // One parameter of the Y edge-enhancement tuning into `dest` (`dest_bytes` bytes); false when it is
    // missing or cannot be evaluated.
    bool CalcYEENRDomain(const std::vector<CPFF*>& cpffs, const Array2DInterpMachine& machines, int param_id,
                         const OrlaZelRuntimeParams& rt, xo_ume_frame_use use_ind, Type type, void* dest,
                         size_t dest_bytes);

    bool CopyYEENRConfig();
    bool IsDiffYEENR() const { return true; }

  private:
    // The centre weight of the filter from its two four-fold taps, in 8-bit arithmetic.
    void CalcFilterCentre();

    yuvp1_y_ee_nr_public_config* cfg_;
    yuvp1_y_ee_nr_public_config saved_config_;
};
