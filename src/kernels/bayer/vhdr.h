// SPDX-License-Identifier: Apache-2.0
#pragma once

// Video HDR configuration (libVelmoZelVek only, pipe version 2): the frame's exposure product, the caller's
// gamma and tone-map curves resampled, the colour-space conversion of the RGB post-processing record with its
// inverse, and ten tuned fields of block 40. The record goes to the computational-photography output.

#if VELMOZEL_VEK

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interp/velmozel_block.h"
#include "kernels/tuned_reads.h"
#include "velmozel/records_bayer.h"

class VELMOZEL_API Vek_Zel_VHDR : public VelmoZelBlock {
  public:
    static constexpr int kGammaSamples = 1024;
    static constexpr int kToneMapSamples = 18;

    Vek_Zel_VHDR(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, xo_vhdr_config* cfg,
                 zel_output* out, xo_cp_output* cp);
    ~Vek_Zel_VHDR() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    // The default record, set as the vhdr record of `cp`.
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // Tuned parameters 0..9 of block 40, each falling back on the default record's field; always true.
    bool CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                 Zel_Defaults& defaults, OrlaZelRuntimeParams rt, int use_ind);
    // A float field from one parameter of block 40, read through `reads`: the two-byte result read as a
    // signed 16-bit fixed-point value with the parameter's own precision (a precision without shift gives
    // the integer itself).
    static bool CalcVHDRFloatDomain(TunedReads& reads, std::vector<CPFF*> const& cpffs,
                                    Array2DInterpMachine const& machines, int param_id,
                                    OrlaZelRuntimeParams rt, int use_ind, float* out);

    bool IsDiffVhdr() const { return false; }
    bool CopyVhdrConfig() const { return cfg_ != nullptr; }

    // The gamma curve of `n` entries at 1024 evenly spaced points.
    static void CalcGammaSamples(const float* gamma_lut, int32_t n, float* samples);
    // The tone-map curve of `m` entries at 0 and at 2^-16 .. 2^0.
    static void CalcToneMapSamples(const float* tone_map_lut, int32_t m, float* samples);
    // The inverse of a 3 x 3 conversion matrix (16384 = 1.0), row-major, in the same scale.
    static void CalcCscInverse(const int16_t matrix[9], int16_t inverse[9]);

  private:
    // Stores the two bytes of a Type 6 result at byte `offset` of the record.
    void PutTwoBytes(size_t offset, int16_t value);

    xo_vhdr_config* cfg_;
};

#endif  // VELMOZEL_VEK
