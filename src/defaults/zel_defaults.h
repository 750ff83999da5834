// SPDX-License-Identifier: Apache-2.0
#pragma once

// Zel_Defaults: the built-in configuration of every kernel record.
//
// The values a kernel record takes when no tuning supplies a parameter, when a parameter's grid is invalid,
// and when a block is reset. The object is filled once in its constructor and is read-only afterwards; every
// getter copies a fixed number of bytes into storage the caller provides (which must have room for them), so
// getters may run concurrently. The partial getters return slices of the whole-record defaults and always
// agree with them.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "velmozel/export.h"
#include "velmozel/types.h"

// Sub-records of the composite kernel records that have their own defaults.
struct ccm_public_config;
struct gamma_corr_public_config;
struct csc_public_config;
struct cds_public_config;
struct yuvp1_chnr_public_config;
struct yuvp1_y_ee_nr_public_config;
struct yuvp1_yds_public_config;
struct yuvp1_iefd_public_config;
struct yuvp2_ytm_public_config;
struct yuvp2_yds_public_config;
struct yuvp2_tcc_public_config;
struct yuvp2_tcc_macc_elem_public_config;
struct dpc_public_lut_elem;

class VELMOZEL_API Zel_Defaults {
  public:
    Zel_Defaults();
    ~Zel_Defaults();
    Zel_Defaults(const Zel_Defaults&) = delete;
    Zel_Defaults& operator=(const Zel_Defaults&) = delete;

    // Linearization: 520 bytes; four curves of 65 entries, 130 bytes each.
    void GetLin(xo_css_m7_lin_kernel_config* cfg) const;
    void GetLin_curve_lut_GR(short* lut) const;
    void GetLin_curve_lut_R(short* lut) const;
    void GetLin_curve_lut_B(short* lut) const;
    void GetLin_curve_lut_GB(short* lut) const;

    void GetBnr(xo_css_m7_bnr_kernel_config* cfg) const;  // 128 bytes
    void GetShd(xo_css_m7_shd_kernel_config* cfg) const;  // 32172 bytes
    void GetDm(xo_css_m7_dm_kernel_config* cfg) const;    // 8 bytes

    // RGB post-processing.
    void GetCCM(ccm_public_config* cfg) const;           // 24 bytes
    void GetGamma(gamma_corr_public_config* cfg) const;  // 514 bytes
    void GetCsc(csc_public_config* cfg) const;           // 24 bytes
    void GetCds(cds_public_config* cfg) const;           // 9 bytes

    // YUV-P1.
    void GetChNrB0(yuvp1_chnr_public_config* cfg) const;    // 16 bytes
    void GetChNr(yuvp1_chnr_public_config* cfg) const;      // 16 bytes
    void GetYeeNr(yuvp1_y_ee_nr_public_config* cfg) const;  // 42 bytes
    void GetYDSP1(yuvp1_yds_public_config* cfg) const;      // 10 bytes
    void GetIefd(yuvp1_iefd_public_config* cfg) const;      // 220 bytes

    // The image enhancement filter's configuration units: x points, slopes `a` and intercepts `b`; a unit of
    // n points has n - 1 slopes and intercepts (2 bytes each).
    void GetYuvp1C0_iefd_cfg_units_cu1_x(short* x) const;  // 2 points
    void GetYuvp1C0_iefd_cfg_units_cu1_a(short* a) const;
    void GetYuvp1C0_iefd_cfg_units_cu1_b(short* b) const;
    void GetYuvp1C0_iefd_cfg_units_cu_ed_x(short* x) const;  // 6 points
    void GetYuvp1C0_iefd_cfg_units_cu_ed_a(short* a) const;
    void GetYuvp1C0_iefd_cfg_units_cu_ed_b(short* b) const;
    void GetYuvp1C0_iefd_cfg_units_cu3_x(short* x) const;  // 2 points
    void GetYuvp1C0_iefd_cfg_units_cu3_a(short* a) const;
    void GetYuvp1C0_iefd_cfg_units_cu3_b(short* b) const;
    void GetYuvp1C0_iefd_cfg_units_cu5_x(short* x) const;  // 2 points
    void GetYuvp1C0_iefd_cfg_units_cu5_a(short* a) const;
    void GetYuvp1C0_iefd_cfg_units_cu5_b(short* b) const;
    void GetYuvp1C0_iefd_cfg_units_cu6_x(short* x) const;  // 4 points
    void GetYuvp1C0_iefd_cfg_units_cu6_a(short* a) const;
    void GetYuvp1C0_iefd_cfg_units_cu6_b(short* b) const;
    void GetYuvp1C0_iefd_cfg_units_cu7_x(short* x) const;  // 2 points
    void GetYuvp1C0_iefd_cfg_units_cu7_a(short* a) const;
    void GetYuvp1C0_iefd_cfg_units_cu7_b(short* b) const;
    void GetYuvp1C0_iefd_cfg_units_cu_unsharp_x(short* x) const;  // 4 points
    void GetYuvp1C0_iefd_cfg_units_cu_unsharp_a(short* a) const;
    void GetYuvp1C0_iefd_cfg_units_cu_unsharp_b(short* b) const;
    void GetYuvp1C0_iefd_cfg_units_cu_radial_x(short* x) const;  // 6 points
    void GetYuvp1C0_iefd_cfg_units_cu_radial_a(short* a) const;
    void GetYuvp1C0_iefd_cfg_units_cu_radial_b(short* b) const;
    void GetYuvp1C0_iefd_cfg_units_cu_vssnlm_x(short* x) const;  // 2 points
    void GetYuvp1C0_iefd_cfg_units_cu_vssnlm_a(short* a) const;
    void GetYuvp1C0_iefd_cfg_units_cu_vssnlm_b(short* b) const;

    // YUV-P2.
    void GetYTM(yuvp2_ytm_public_config* cfg) const;    // 516 bytes
    void GetYDSP2(yuvp2_yds_public_config* cfg) const;  // 10 bytes
    void GetTcc(yuvp2_tcc_public_config* cfg) const;    // 724 bytes
    void GetYuvp2_tcc_macc_table_entries(
        yuvp2_tcc_macc_elem_public_config* elems) const;             // 16 elements, 128 bytes
    void Getyuvp2_tcc_inv_y_lut_entries(unsigned short* lut) const;  // 14 entries
    void GetYuvp2_tcc_gain_pcwl_entries(unsigned short* lut) const;  // 258 entries
    void GetYuvp2_tcc_r_sqr_lut_entries(unsigned short* lut) const;  // 24 entries

    // Temporal noise reduction: 84 bytes; knee_y 2 entries, each sigma table 4 entries.
    void GetTnr3(xo_css_tnr3_kernel_config* cfg) const;
    void GetTnr3_knee_y(unsigned int* knee) const;
    void GetTnr3_sigma_y(unsigned int* sigma) const;
    void GetTnr3_sigma_u(unsigned int* sigma) const;
    void GetTnr3_sigma_v(unsigned int* sigma) const;

    // Defect pixel correction: scalars and the two defect tables (59136 bytes each).
    unsigned int GetDpc_dpc_grad_threshold() const;
    unsigned int GetDpc_dpc_num_of_dp_gr() const;
    unsigned int GetDpc_dpc_num_of_dp_bg() const;
    void GetDpc_dpc_lut_gr_elems(dpc_public_lut_elem* elems) const;
    void GetDpc_dpc_lut_bg_elems(dpc_public_lut_elem* elems) const;

    // Statistics.
    void GetAwb(xo_css_m7_awb_kernel_config* cfg) const;       // 18 bytes
    void GetAwbFr(xo_css_m7_awb_fr_kernel_config* cfg) const;  // 24 bytes
    void GetAf(xo_css_m7_af_kernel_config* cfg) const;         // 48 bytes
    void GetAe(xo_css_m7_ae_kernel_config* cfg) const;         // 818 bytes

    // Advanced noise reduction: 604 bytes; the stitch pyramid 64 entries, each colour weight vector 16.
    void GetAnr(xo_css_m7_anr_kernel_config* cfg) const;
    void GetAnr_stitch_pyramid_reg(short* pyramid) const;
    void GetAnr_transform_plane_0_color_reg_w_GR(short* w) const;
    void GetAnr_transform_plane_0_color_reg_w_R(short* w) const;
    void GetAnr_transform_plane_0_color_reg_w_B(short* w) const;
    void GetAnr_transform_plane_0_color_reg_w_GB(short* w) const;
    void GetAnr_transform_plane_1_color_reg_w_GR(short* w) const;
    void GetAnr_transform_plane_1_color_reg_w_R(short* w) const;
    void GetAnr_transform_plane_1_color_reg_w_B(short* w) const;
    void GetAnr_transform_plane_1_color_reg_w_GB(short* w) const;
    void GetAnr_transform_plane_2_color_reg_w_GR(short* w) const;
    void GetAnr_transform_plane_2_color_reg_w_R(short* w) const;
    void GetAnr_transform_plane_2_color_reg_w_B(short* w) const;
    void GetAnr_transform_plane_2_color_reg_w_GB(short* w) const;

    void GetXnr3(xo_css_xnr3_config* cfg) const;  // 44 bytes

#if VELMOZEL_VEK
    void GetRGBIR(xo_css_m7_rgbir_kernel_config* cfg) const;  // 1028 bytes
    void GetVHDR(xo_vhdr_config* cfg) const;                  // 4268 bytes
#endif

  private:
    // Copies `bytes` bytes of the block, starting at `at`, to `dst`.
    void CopyOut(void* dst, size_t at, size_t bytes) const;

    std::unique_ptr<uint8_t[]> block_;  // every default record and table, back to back
#if VELMOZEL_VEK
    std::unique_ptr<uint8_t[]> vhdr_block_;  // the video-HDR default record
#endif
};
