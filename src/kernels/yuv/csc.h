// SPDX-License-Identifier: Apache-2.0
#pragma once

// Colour-space conversion (RGB to YUV) and chroma down-scaling of the RGB post-processing record, tuned by
// block 22, with the negative-image effect. A sub-block of VelmoZelRBGpp.

#include "interp/velmozel_block.h"
#include "velmozel/records_yuv.h"

// Turns the conversion into its negative on the 13-bit scale: the matrix is negated and each offset moves by
// half its row sum.
VELMOZEL_API void invert_gamma(csc_public_config& csc);

class VELMOZEL_API VelmoZelCSC : public VelmoZelBlock {
  public:
    VelmoZelCSC(csc_public_config* csc, cds_public_config* cds);
    ~VelmoZelCSC() override = default;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    bool CalcStaticSCCSCParameters(Zel_Defaults& defaults, csc_public_config& csc, cds_public_config& cds);
    // The tuned parameters in a cascade: a missing parameter leaves it and every later one at its default.
    bool CalcDynamicDomainParams(const std::vector<CPFF*>& cpffs, const Array2DInterpMachine& machines,
                                 Zel_Defaults& defaults, OrlaZelRuntimeParams rt, int use_ind,
                                 csc_public_config& csc, cds_public_config& cds);
    // Parameter `param_id` of block 22 into `dest` (`dest_bytes` bytes); false, with `dest` untouched, when
    // it is missing, its grid is invalid or it holds more than the destination.
    bool CalcCSCDomain(const std::vector<CPFF*>& cpffs, const Array2DInterpMachine& machines, int param_id,
                       OrlaZelRuntimeParams rt, int use_ind, Type type, void* dest, size_t dest_bytes);
    bool CopyCSC_CDS_Config();
    bool IsDiff_CSC_CDS() { return true; }

  private:
    struct SavedConfig {
        csc_public_config csc;
        cds_public_config cds;
    };

    csc_public_config* csc_;
    cds_public_config* cds_;
    SavedConfig saved_config_{};
};
