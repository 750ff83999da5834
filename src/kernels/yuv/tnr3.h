// SPDX-License-Identifier: Apache-2.0
#pragma once

// Temporal noise reduction: six tuned words, two luma knees and the noise-sigma curves of the Y, U and V
// planes, brought into range and slope limits after every evaluation.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_yuv.h"

class VELMOZEL_API VelmoZelTNR3 : public VelmoZelBlock {
  public:
    // Upper limit of every word but the last, and the luma of the last sigma point.
    static constexpr uint32_t kMaxValue = 2047;
    // Words 0 to 19 are tracked in the private copy; the last word is not.
    static constexpr size_t kTrackedWords = 20;

    VelmoZelTNR3(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                 xo_css_tnr3_kernel_config* cfg, zel_output* out);
    ~VelmoZelTNR3() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // Every word from the defaults.
    bool CalcStaticTNR3Config(Zel_Defaults& defaults, xo_css_tnr3_kernel_config& cfg);
    // Every word but the last from the TNR3 tuning, each falling back on its default; the last word from the
    // default record.
    bool CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                 Zel_Defaults& defaults, OrlaZelRuntimeParams rt, int use_ind);
    // One parameter of the TNR3 tuning into `out` (`out_bytes` bytes); false, with `out` untouched, when it
    // is missing, its grid is invalid or it does not fit.
    bool CalcTNR3Domain(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines, int param_id,
                        OrlaZelRuntimeParams const& rt, int use_ind, Type out_type, void* out,
                        size_t out_bytes);
    // Limits the words to 2047 and the slope of each sigma curve between its points.
    void CheckParamValidity();

    bool IsDiffTNR3() const { return true; }
    bool CopyTNR3Config();

  private:
    xo_css_tnr3_kernel_config* cfg_;
    uint32_t copy_[kTrackedWords];
};
