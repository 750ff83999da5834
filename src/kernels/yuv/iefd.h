// SPDX-License-Identifier: Apache-2.0
#pragma once

// Image enhancement filter: the `iefd` part of the C0 YUV-P1 record.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_yuv.h"

class VELMOZEL_API VelmoZelIEFd : public VelmoZelBlock {
  public:
    // Stores the record pointer only; the owning YUV-P1 group resets the block.
    explicit VelmoZelIEFd(yuvp1_iefd_public_config* cfg);

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    bool CalcStaticIEFdConfig(Zel_Defaults& defaults);
    bool CalcDynamicDomainParams(const std::vector<CPFF*>& cpffs, const Array2DInterpMachine& machines,
                                 Zel_Defaults& defaults, const OrlaZelRuntimeParams& rt,
                                 xo_ume_frame_use use_ind);

    // The hardware adaptations, applied in this order after every evaluation.
    void ApplyHWBugWorkAround();
    void ValidateFWlimitations();
    void ValidateUnsharpKernelIsLegal();

    // Rescales one unit of n breakpoints (y: scratch of n entries) to a halved input axis, with slopes of
    // `shift` fraction bits. Units with fewer than two breakpoints, and shifts outside 0..16, only have their
    // breakpoints halved.
    static void UpdateCUxAxis(int16_t* x, int16_t* y, int16_t* a, int16_t* b, int n, int shift);

    // Radial centre, squared distances, shift and gain from the output resolution.
    void CalcCroppingParameters(const OrlaZelRuntimeParams& rt);
    // Multiplies both sharpening strengths by `factor`.
    void AdjustSharpening(float factor);
    // The manual sharpness control; `sharpness` is not 0.
    void ApplyManualSharpness(int8_t sharpness);

    bool CopyIEFDConfig();
    bool IsDiffIEFD() const { return true; }

  private:
    yuvp1_iefd_public_config* cfg_;
    yuvp1_iefd_public_config saved_config_;
};
