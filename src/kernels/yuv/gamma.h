// SPDX-License-Identifier: Apache-2.0
#pragma once

// Gamma curve of the RGB post-processing record: an identity curve, the 3A algorithms' tone curve resampled
// onto the 256 input positions, or the default curve; then the black-and-white threshold curve and the manual
// brightness and contrast controls. A sub-block of VelmoZelRBGpp; it reads no tuning.

#include <cstdint>

#include "interp/velmozel_block.h"
#include "velmozel/records_yuv.h"

// Input positions of the 256 curve entries on the 13-bit scale: steps of 16 up to 2048, of 32 up to 4096, of
// 64 up to 8128, and 8191 last.
VELMOZEL_API extern const uint16_t gamma_x_axis[256];

// The two-level curve: 8191 where the input position is at or above `threshold`, otherwise 0.
VELMOZEL_API void threshhold_gamma(uint16_t threshold, uint16_t* lut);

// Brightness (a power curve normalised to the curve's maximum) and contrast (an S-curve around half the
// maximum) applied to `count` entries; `in` and `out` may be the same array.
VELMOZEL_API void compute_brightness_contrast(int8_t brightness, int8_t contrast, const uint16_t* in,
                                              uint16_t* out, int count);

class VELMOZEL_API VelmoZelgamma : public VelmoZelBlock {
  public:
    explicit VelmoZelgamma(gamma_corr_public_config* cfg);
    ~VelmoZelgamma() override = default;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // The 256 default curve entries into `cfg.lut`.
    bool CalcStaticSCGammaParameters(Zel_Defaults& defaults, gamma_corr_public_config& cfg);
    // Sets `count` to 256; resamples the tone curve into `lut` and returns true when the runtime record has a
    // usable one (1..8192 samples, array present); otherwise leaves `lut` untouched and returns false.
    bool CalcDynamicGamma(OrlaZelRuntimeParams rt, uint16_t* lut, int& count);
    bool CopyGammaConfig();
    bool IsDiffGamma() { return true; }

  private:
    gamma_corr_public_config* cfg_;
    gamma_corr_public_config saved_config_{};
    // The curve before the effect and the manual controls, for the account of a frame.
    uint16_t account_base_[256] = {};
};
