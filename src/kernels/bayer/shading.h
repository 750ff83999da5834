// SPDX-License-Identifier: Apache-2.0
#pragma once

// Lens shading correction: the caller's four gain grids resampled onto the kernel's gain tables, whose
// geometry follows the output resolution and whose fixed-point format fits the largest gain.

#include <cstdint>

#include "interp/vector_forms.h"
#include "interp/velmozel_block.h"
#include "velmozel/records_bayer.h"

class VELMOZEL_API VelmoZelShadingCorrection : public VelmoZelBlock {
  public:
    static constexpr int kMinTableWidth = 8;
    static constexpr int kMaxTableWidth = 73;
    static constexpr int kMinTableHeight = 8;
    static constexpr int kMaxTableHeight = 55;
    static constexpr int kMinBlockLog2 = 3;
    static constexpr int kMaxBlockLog2 = 7;

    VelmoZelShadingCorrection(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                              xo_css_m7_shd_kernel_config* cfg, zel_output* out);
    ~VelmoZelShadingCorrection() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    // Unity-gain tables and, when the frame's crop, scaling and resolution are known, the geometry. False
    // when they are not.
    bool CalcStaticShadingConfig(zel_parameters const& params, OrlaZelRuntimeParams const& rt,
                                 xo_css_m7_shd_kernel_config& cfg);
    // The checks of Configure, then CalcLSCGrid; true when the record was (re)configured.
    bool CalcDynamicShadingParams(zel_parameters const& params, OrlaZelRuntimeParams const& rt);
    // Geometry, precision and the four resampled tables for this frame.
    void CalcLSCGrid(OrlaZelRuntimeParams const& rt, uint32_t* enable, uint32_t* table_width,
                     uint32_t* table_height, uint32_t* block_width_log2, uint32_t* block_height_log2,
                     int32_t* table_offset_x, int32_t* table_offset_y, uint16_t* table_52,
                     uint16_t* table_8082, uint16_t* table_16112, uint16_t* table_24142,
                     uint32_t* gain_precision);

    // Table geometry for an output of width x height pixels (width includes the padding).
    static void GetGridFromRes(unsigned short width, unsigned short height, uint32_t* enable,
                               uint32_t* table_width, uint32_t* table_height, uint32_t* block_width_log2,
                               uint32_t* block_height_log2);
    // Precision code for the largest gain of the four width x height grids; returns the fractional bits.
    static int CalcShadingPrec(unsigned width, unsigned height, const float* g0, const float* g1,
                               const float* g2, const float* g3, unsigned* gain_precision);
    // Resamples one gain grid (src_width x src_height, spaced step_x by step_y sensor pixels) onto one table
    // (table_width x table_height cells of block_width x block_height output pixels). The entries between
    // source rows and columns are computed in vector form `form`, which the processor must run (every form
    // gives the same table; tests name one).
    static void ResampleGrid(const float* src, unsigned short* dst, unsigned short frac_bits,
                             unsigned short src_width, unsigned short src_height, float step_x, float step_y,
                             unsigned short table_width, unsigned short table_height,
                             unsigned short block_width, unsigned short block_height, float scale_y,
                             float scale_x, unsigned short offset_y, unsigned short offset_x,
                             VectorForm form = WidestVectorForm());
    // Fills width x height entries with the code of gain 1.0, which is 0.
    static void SetDefaultGrid(unsigned short* table, unsigned short frac_bits, unsigned short width,
                               unsigned short height);
    // Table entry of one gain: (gain - 1) in unsigned fixed point with frac_bits fractional bits; gains below
    // 1.0, and NaN, are stored as 1.0.
    static uint16_t GainCode(float gain, unsigned short frac_bits);

    // Makes the next frame with shading grids recompute the tables even when its resolution is unchanged.
    void ForgetLastResolution();
    // The copied tables hold another pipe's grids: ForgetLastResolution.
    void OnRecordsCopied() override { ForgetLastResolution(); }

    bool IsDiffShadingCorrection();
    bool CopyShadingCorrectionConfig();

  private:
    xo_css_m7_shd_kernel_config* cfg_;
    xo_css_m7_shd_kernel_config last_{};
    // The resolution the tables were last computed for; nothing is remembered at first.
    bool has_last_resolution_ = false;
    stream_resolution last_resolution_{};
};

// Writes an input and a target table to "debugPrintGrid.txt" in the current directory.
VELMOZEL_API void debugPrintLSC(unsigned short* input, unsigned short* target, unsigned short i_grid_width,
                                unsigned short i_grid_height, unsigned short i_block_width,
                                unsigned short i_block_height, unsigned short t_grid_width,
                                unsigned short t_grid_height, unsigned short t_block_width,
                                unsigned short t_block_height, float vScale, float hScale);
