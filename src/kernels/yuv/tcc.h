// SPDX-License-Identifier: Apache-2.0
#pragma once

// Total colour correction: the sixteen chroma matrices of the YUV-P2 record with colour effects and hue
// rotation, and the chroma gain curve with the saturation controls.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_yuv.h"

class VELMOZEL_API VelmoZelTCC : public VelmoZelBlock {
  public:
    static constexpr int kMaccElements = 16;
    static constexpr int kMaccValues = 4 * kMaccElements;  // a, b, c, d of element 0, then element 1, ...
    static constexpr int kGainEntries = 258;
    static constexpr uint16_t kMaxGain = 4095;

    // Tuning parameters of the total colour correction record.
    static constexpr int kParamMacc = 1;   // 64 signed 16-bit values
    static constexpr int kParamGain = 2;   // 258 unsigned 16-bit values
    static constexpr int kParamBlend = 3;  // one signed 8-bit blend value

    // The owning YUV-P2 group resets this block; the constructor does not.
    explicit VelmoZelTCC(yuvp2_tcc_public_config* cfg);
    ~VelmoZelTCC() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // The fixed tables, the default gain curve and matrices, blend shift 3 and weight 8.
    bool CalcStaticTCCConfig(Zel_Defaults& defaults);
    // Gain curve, then matrices, then blend value from tuning; a missing gain curve or matrix table falls
    // back on the defaults of both (and of the blend value), as far as the cascade has come.
    bool CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                 Zel_Defaults& defaults, OrlaZelRuntimeParams rt, int use_ind);

    // The sector colour effects, then the hue rotation of every matrix (also at hue 0).
    // `recorder`: the account of the call, null without one.
    static void ApplyManualHue(yuvp2_tcc_public_config& cfg, OrlaZelRuntimeParams const& rt,
                               FrameRecorder* recorder = nullptr);
    // [cos, -sin, sin, cos] of the manual hue angle.
    static void CreateHueMatrix(int8_t hue, float* m);
    // Applies colour saturation, manual saturation, AWB saturation offset and the saturate effect to
    // `*factor`.
    static void compute_saturation_factor(OrlaZelRuntimeParams const& rt, float* factor);
    // Scales the gain curve by the saturation factor (from 1.0); every gain ends at most 4095.
    static void ApplyManualSaturation(yuvp2_tcc_public_config& cfg, OrlaZelRuntimeParams const& rt);
    // Halves the matrices into -2048..2047 and doubles the gains (at most 4095) for the B0 silicon.
    static void B0PrecisionBug_WA(yuvp2_tcc_public_config& cfg);

    bool IsDiffTCC() const { return true; }
    bool CopyTCCConfig();

  private:
    yuvp2_tcc_public_config* cfg_;
    yuvp2_tcc_public_config saved_config_;
};
