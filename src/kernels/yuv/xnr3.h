// SPDX-License-Identifier: Apache-2.0
#pragma once

// XNR3 noise reduction: ten tuned words and the denoise level.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_yuv.h"

class VELMOZEL_API VelmoZelXNR3 : public VelmoZelBlock {
  public:
    // Level after a reset, and when parameter 10 cannot be evaluated; also the upper limit of the level.
    static constexpr uint32_t kMaxDenoiseLevel = 2047;

    VelmoZelXNR3(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                 xo_css_xnr3_config* cfg, zel_output* out);
    ~VelmoZelXNR3() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // Words 0 to 9 from the defaults, the level 2047.
    bool CalcStaticXNRConfig(Zel_Defaults& defaults);
    // Words 0 to 9 from the XNR3 tuning, each falling back on its default. The level is evaluated only when
    // parameter 9 was; otherwise the level of the earlier frame (before any low-light scaling) carries over.
    bool CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                 Zel_Defaults& defaults, OrlaZelRuntimeParams rt, int use_ind);
    // One parameter of the XNR3 tuning into `out` (`out_bytes` bytes); false, with `out` untouched, when it
    // is missing, its grid is invalid or it does not fit.
    bool CalcXNRDomain(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines, int param_id,
                       OrlaZelRuntimeParams const& rt, int use_ind, Type out_type, void* out,
                       size_t out_bytes);
    // Scales the level by `factor` (rounded half away from zero, then limited to 0..2047); returns the
    // rounded product before the limit.
    float AdjustDenoise(float factor);

    bool IsDiffXNR3() const { return true; }
    bool CopyXNR3Config();

  private:
    xo_css_xnr3_config* cfg_;
    xo_css_xnr3_config copy_;
    // The level as evaluated from tuning (or 2047), before the low-light factor of a frame scales the
    // record's copy of it. A frame without parameter 9 starts from this value, so the factor never compounds.
    uint32_t tuned_denoise_level_ = kMaxDenoiseLevel;
};
