// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// Kernel configuration records of the Bayer domain: linearization, optical-black grid, defect pixel
/// correction, lens shading, Bayer and advanced noise reduction, demosaic, RGB-IR weight maps and video HDR.
///
/// These records are byte formats handed to the caller's pipe and written by the debug dumps. Every record
/// uses its natural layout; bytes that the natural layout would not leave free are declared as
/// reserved_<offset> members. Sizes and offsets are checked below.

#include <cstddef>
#include <cstdint>

#include "velmozel/records_yuv.h"  // cds_public_config, embedded in xo_vhdr_config

/// Checks at compile time that a field of record T lies at the byte offset its layout fixes.
#define VELMOZEL_CHECK_OFFSET(T, field, offset) \
    static_assert(offsetof(T, field) == (offset), #T "::" #field " must be at byte " #offset)

// ---------------------------------------------------------------------------------------------------------
// Linearization: one 65-entry correction curve per Bayer channel.
// ---------------------------------------------------------------------------------------------------------

/// Linearization record (slot `lin`): one 65-point curve per Bayer channel.
struct xo_css_m7_lin_kernel_config {
    int16_t curve_lut_GR[65];  ///< green pixels on red rows
    /// Curves of the red and blue pixels.
    ///@{
    int16_t curve_lut_R[65];
    int16_t curve_lut_B[65];
    ///@}
    int16_t curve_lut_GB[65];  ///< green pixels on blue rows
};
static_assert(sizeof(xo_css_m7_lin_kernel_config) == 520, "xo_css_m7_lin_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_lin_kernel_config, curve_lut_GR, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_lin_kernel_config, curve_lut_R, 130);
VELMOZEL_CHECK_OFFSET(xo_css_m7_lin_kernel_config, curve_lut_B, 260);
VELMOZEL_CHECK_OFFSET(xo_css_m7_lin_kernel_config, curve_lut_GB, 390);

// ---------------------------------------------------------------------------------------------------------
// Optical-black grid: a grid of 16-pixel cells with one black level per cell and Bayer channel.
// ---------------------------------------------------------------------------------------------------------

/// Optical-black grid record (slot `obgrid`): per-channel black-level tables over the frame.
struct xo_css_m7_obgrid_kernel_config {
    uint32_t reserved_0[2];  ///< always 0
    uint32_t cell_size;      ///< always 16
    uint32_t grid_width;     ///< cells across, at most 146
    uint32_t grid_height;    ///< cells down, at most 110
    int16_t table_0[16060];  ///< 146 x 110 cells; grid_width x grid_height used, row by row
    /// Tables of the other channels, laid out as table_0.
    ///@{
    int16_t table_1[16060];
    int16_t table_2[16060];
    int16_t table_3[16060];
    ///@}
};
static_assert(sizeof(xo_css_m7_obgrid_kernel_config) == 128500, "xo_css_m7_obgrid_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_obgrid_kernel_config, reserved_0, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_obgrid_kernel_config, cell_size, 8);
VELMOZEL_CHECK_OFFSET(xo_css_m7_obgrid_kernel_config, grid_width, 12);
VELMOZEL_CHECK_OFFSET(xo_css_m7_obgrid_kernel_config, grid_height, 16);
VELMOZEL_CHECK_OFFSET(xo_css_m7_obgrid_kernel_config, table_0, 20);
VELMOZEL_CHECK_OFFSET(xo_css_m7_obgrid_kernel_config, table_1, 32140);
VELMOZEL_CHECK_OFFSET(xo_css_m7_obgrid_kernel_config, table_2, 64260);
VELMOZEL_CHECK_OFFSET(xo_css_m7_obgrid_kernel_config, table_3, 96380);

// ---------------------------------------------------------------------------------------------------------
// Defect pixel correction: gradient threshold and two row-delta-coded tables of static defects.
// ---------------------------------------------------------------------------------------------------------

/// One 32-bit table word, bit 0 lowest. The filler word 0xF007A0 (row_delta 15, x 15, all_bad 1) only
/// advances the row position by 15 rows.
struct dpc_public_lut_elem {
    uint32_t nghbr_str : 5;  ///< bit 4 upper-left, 3 up, 2 upper-right, 1 left, 0 right neighbour defective
    uint32_t all_bad : 1;    ///< all five neighbours of the pattern defective or outside
    uint32_t far_nghbr : 1;  ///< use the neighbours at horizontal distance 4
    uint32_t x : 13;         ///< image column of the defect
    uint32_t row_delta : 4;  ///< rows of the same parity since the previous entry of this table
    uint32_t reserved : 8;   ///< always 0
};
static_assert(sizeof(dpc_public_lut_elem) == 4, "dpc_public_lut_elem size");

/// Defect pixel correction record (slot `dpc`): threshold and the static defect tables.
struct xo_css_m7_dpc_kernel_config {
    /// Gradient threshold of the dynamic defect detection.
    ///@{
    uint32_t dpc_grad_threshold;
    ///@}
    uint32_t dpc_num_of_dp_gr;                    ///< valid entries in dpc_lut_gr_elems
    uint32_t dpc_num_of_dp_bg;                    ///< valid entries in dpc_lut_bg_elems
    dpc_public_lut_elem dpc_lut_gr_elems[14784];  ///< defects on even image rows
    dpc_public_lut_elem dpc_lut_bg_elems[14784];  ///< defects on odd image rows
};
static_assert(sizeof(xo_css_m7_dpc_kernel_config) == 118284, "xo_css_m7_dpc_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_dpc_kernel_config, dpc_grad_threshold, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_dpc_kernel_config, dpc_num_of_dp_gr, 4);
VELMOZEL_CHECK_OFFSET(xo_css_m7_dpc_kernel_config, dpc_num_of_dp_bg, 8);
VELMOZEL_CHECK_OFFSET(xo_css_m7_dpc_kernel_config, dpc_lut_gr_elems, 12);
VELMOZEL_CHECK_OFFSET(xo_css_m7_dpc_kernel_config, dpc_lut_bg_elems, 59148);

/// One listed defect while the defect tables are built.
struct dp_element {
    uint16_t x;  ///< image column
    uint16_t y;  ///< image row
    /// Neighbourhood flags of the defect: which neighbours are bad as well.
    ///@{
    uint8_t far_nghbr;
    uint8_t ul_bad;
    uint8_t up_bad;
    uint8_t ur_bad;
    uint8_t left_bad;
    uint8_t right_bad;
    uint8_t all_bad;
    ///@}
    uint8_t odd_row;  ///< y & 1
};
static_assert(sizeof(dp_element) == 12, "dp_element size");

// ---------------------------------------------------------------------------------------------------------
// Lens shading correction: four gain tables of up to 73 x 55 entries.
// ---------------------------------------------------------------------------------------------------------

/// Lens shading record (slot `shd`): one gain table per Bayer channel.
struct xo_css_m7_shd_kernel_config {
    uint32_t enable;             ///< 1 once the block has configured the record
    uint32_t gain_precision;     ///< 0: 10 fractional bits, 1: 9, 2: 8
    uint32_t table_width;        ///< 8 to 73
    uint32_t table_height;       ///< 8 to 55
    uint32_t block_width_log2;   ///< 3 to 7
    uint32_t block_height_log2;  ///< 3 to 7
    int32_t table_offset_x;      ///< always 0
    int32_t table_offset_y;      ///< always 0
    uint32_t reserved[5];        ///< zero
    uint16_t tables[4]
                   [4015];  ///< (gain - 1) in unsigned fixed point, table_height rows of table_width entries
};
static_assert(sizeof(xo_css_m7_shd_kernel_config) == 32172, "xo_css_m7_shd_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_shd_kernel_config, enable, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_shd_kernel_config, gain_precision, 4);
VELMOZEL_CHECK_OFFSET(xo_css_m7_shd_kernel_config, table_width, 8);
VELMOZEL_CHECK_OFFSET(xo_css_m7_shd_kernel_config, table_height, 12);
VELMOZEL_CHECK_OFFSET(xo_css_m7_shd_kernel_config, block_width_log2, 16);
VELMOZEL_CHECK_OFFSET(xo_css_m7_shd_kernel_config, block_height_log2, 20);
VELMOZEL_CHECK_OFFSET(xo_css_m7_shd_kernel_config, table_offset_x, 24);
VELMOZEL_CHECK_OFFSET(xo_css_m7_shd_kernel_config, table_offset_y, 28);
VELMOZEL_CHECK_OFFSET(xo_css_m7_shd_kernel_config, reserved, 32);
VELMOZEL_CHECK_OFFSET(xo_css_m7_shd_kernel_config, tables[0], 52);
VELMOZEL_CHECK_OFFSET(xo_css_m7_shd_kernel_config, tables[1], 8082);
VELMOZEL_CHECK_OFFSET(xo_css_m7_shd_kernel_config, tables[2], 16112);
VELMOZEL_CHECK_OFFSET(xo_css_m7_shd_kernel_config, tables[3], 24142);

// ---------------------------------------------------------------------------------------------------------
// Bayer noise reduction.
// ---------------------------------------------------------------------------------------------------------

/// White-balance gains, gain = 1 + value / 8192.
struct bnr_public_config_wb_gains_config_t {
    /// Gain of one Bayer channel.
    ///@{
    uint16_t gr;
    uint16_t r;
    uint16_t b;
    uint16_t gb;
    ///@}
};
static_assert(sizeof(bnr_public_config_wb_gains_config_t) == 8, "bnr_public_config_wb_gains_config_t size");

/// Bayer noise reduction record (slot `bnr`).
struct xo_css_m7_bnr_kernel_config {
    /// White-balance gains.
    ///@{
    bnr_public_config_wb_gains_config_t wb_gains;
    ///@}
    uint8_t wb_total_gain[4];  ///< analog gain x white-balance gain in 1/16, order gr, r, b, gb
    /// Values taken from the tuning (tuned_N is the tuning parameter N of the kernel).
    ///@{
    uint16_t tuned_0;
    uint8_t tuned_1;
    uint8_t tuned_2;
    ///@}
    int8_t radial_shift;  ///< normalisation shift of the squared radius
    /// Values taken from the tuning (tuned_N), and reserved bytes (always 0).
    ///@{
    uint8_t reserved_17;
    uint8_t tuned_24;
    uint8_t tuned_25;
    uint8_t tuned_26;
    uint8_t tuned_27;
    uint8_t reserved_22[2];
    ///@}
    int16_t center_x;       ///< -(width / 2)
    int16_t center_y;       ///< -(height / 2)
    uint32_t center_x_sqr;  ///< (width / 2)^2, at most 24 bits
    uint32_t center_y_sqr;  ///< (height / 2)^2, at most 24 bits
    /// Values taken from the tuning (tuned_N is the tuning parameter N of the kernel).
    ///@{
    uint8_t tuned_4;
    uint8_t tuned_5;
    uint32_t tuned_6;
    uint32_t tuned_7;
    uint32_t tuned_8;
    ///@}
    uint8_t blend_w0;  ///< blend weights in sixteenths
    /// Blend weight 1, in sixteenths.
    ///@{
    uint8_t blend_w1;
    ///@}
    uint8_t blend_w2;  ///< 16 - blend_w0 - blend_w1
    /// Values taken from the tuning (tuned_N), and reserved bytes (always 0).
    ///@{
    int16_t tuned_12;
    uint8_t tuned_13;
    uint8_t tuned_14;
    uint8_t tuned_15;
    uint8_t reserved_61;
    ///@}
    uint8_t lut[32];  ///< fixed curve, never tuned
    /// Values taken from the tuning (tuned_N is the tuning parameter N of the kernel).
    ///@{
    uint32_t tuned_16;
    uint32_t tuned_17;
    uint32_t tuned_18;
    uint32_t tuned_19;
    uint32_t tuned_20;
    uint32_t tuned_21;
    uint32_t tuned_22;
    uint32_t tuned_23;
    ///@}
};
static_assert(sizeof(xo_css_m7_bnr_kernel_config) == 128, "xo_css_m7_bnr_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, wb_gains, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, wb_total_gain, 8);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_0, 12);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_1, 14);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_2, 15);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, radial_shift, 16);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_24, 18);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_27, 21);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, center_x, 24);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, center_y, 26);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, center_x_sqr, 28);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, center_y_sqr, 32);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_4, 36);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_5, 37);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_6, 40);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_7, 44);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_8, 48);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, blend_w0, 52);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, blend_w1, 53);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, blend_w2, 54);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_12, 56);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_13, 58);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_14, 59);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_15, 60);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, lut, 62);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_16, 96);
VELMOZEL_CHECK_OFFSET(xo_css_m7_bnr_kernel_config, tuned_23, 124);

// ---------------------------------------------------------------------------------------------------------
// Advanced noise reduction.
// ---------------------------------------------------------------------------------------------------------

/// One transform plane: 76 signed 16-bit values.
struct anr_transform_plane_public_config {
    /// Parameters of the plane.
    ///@{
    int16_t plane_param[8];
    ///@}
    int16_t beta[4];  ///< already multiplied by beta_scale / 64
    /// Colour regularisation weights, per Bayer channel.
    ///@{
    int16_t color_reg_w_GR[16];
    int16_t color_reg_w_R[16];
    int16_t color_reg_w_B[16];
    int16_t color_reg_w_GB[16];
    ///@}
};
static_assert(sizeof(anr_transform_plane_public_config) == 152, "anr_transform_plane_public_config size");
VELMOZEL_CHECK_OFFSET(anr_transform_plane_public_config, plane_param, 0);
VELMOZEL_CHECK_OFFSET(anr_transform_plane_public_config, beta, 16);
VELMOZEL_CHECK_OFFSET(anr_transform_plane_public_config, color_reg_w_GR, 24);
VELMOZEL_CHECK_OFFSET(anr_transform_plane_public_config, color_reg_w_R, 56);
VELMOZEL_CHECK_OFFSET(anr_transform_plane_public_config, color_reg_w_B, 88);
VELMOZEL_CHECK_OFFSET(anr_transform_plane_public_config, color_reg_w_GB, 120);

/// Advanced noise reduction record (slot `anr`): three transform planes and the stitch stage.
struct xo_css_m7_anr_kernel_config {
    /// Value taken from the tuning; the transform planes; reserved bytes (always 0).
    ///@{
    int16_t tuned_0;
    anr_transform_plane_public_config transform[3];
    uint8_t reserved_458[2];
    ///@}
    int16_t center_x;         ///< -(width / 2)
    int16_t center_y;         ///< -(height / 2)
    int16_t radial_shift;     ///< normalisation shift of the squared radius
    int16_t beta_scale;       ///< multiplier of the beta coefficients in 1/64
    uint32_t center_x_sqr;    ///< (width / 2)^2, at most 24 bits
    uint32_t center_y_sqr;    ///< (height / 2)^2, at most 24 bits
    int16_t pyramid_reg[64];  ///< stitch stage
};
static_assert(sizeof(xo_css_m7_anr_kernel_config) == 604, "xo_css_m7_anr_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_anr_kernel_config, tuned_0, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_anr_kernel_config, transform[0], 2);
VELMOZEL_CHECK_OFFSET(xo_css_m7_anr_kernel_config, transform[1], 154);
VELMOZEL_CHECK_OFFSET(xo_css_m7_anr_kernel_config, transform[2], 306);
VELMOZEL_CHECK_OFFSET(xo_css_m7_anr_kernel_config, transform[0].color_reg_w_GR, 26);
VELMOZEL_CHECK_OFFSET(xo_css_m7_anr_kernel_config, transform[2].color_reg_w_GB, 26 + 152 * 2 + 32 * 3);
VELMOZEL_CHECK_OFFSET(xo_css_m7_anr_kernel_config, center_x, 460);
VELMOZEL_CHECK_OFFSET(xo_css_m7_anr_kernel_config, center_y, 462);
VELMOZEL_CHECK_OFFSET(xo_css_m7_anr_kernel_config, radial_shift, 464);
VELMOZEL_CHECK_OFFSET(xo_css_m7_anr_kernel_config, beta_scale, 466);
VELMOZEL_CHECK_OFFSET(xo_css_m7_anr_kernel_config, center_x_sqr, 468);
VELMOZEL_CHECK_OFFSET(xo_css_m7_anr_kernel_config, center_y_sqr, 472);
VELMOZEL_CHECK_OFFSET(xo_css_m7_anr_kernel_config, pyramid_reg, 476);

// ---------------------------------------------------------------------------------------------------------
// Demosaic.
// ---------------------------------------------------------------------------------------------------------

/// Demosaic record (slot `dm`).
struct xo_css_m7_dm_kernel_config {
    uint8_t fixed_0;  ///< always 1
    /// Values taken from the tuning (tuned_N is the tuning parameter N of the kernel).
    ///@{
    uint8_t tuned_0;
    uint8_t tuned_1;
    uint8_t tuned_2;
    uint8_t tuned_3;
    uint8_t tuned_4;
    uint8_t tuned_5;
    uint8_t tuned_6;
    ///@}
};
static_assert(sizeof(xo_css_m7_dm_kernel_config) == 8, "xo_css_m7_dm_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_dm_kernel_config, fixed_0, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_dm_kernel_config, tuned_6, 7);

// ---------------------------------------------------------------------------------------------------------
// RGB-IR weight maps (filled in libVelmoZelVek only; declared in both builds).
// ---------------------------------------------------------------------------------------------------------

/// RGB-IR record (slot `rgbir`, libVelmoZelVek): IR level and the per-channel weight maps.
struct xo_css_m7_rgbir_kernel_config {
    /// IR subtraction level.
    ///@{
    uint16_t ir_level;
    ///@}
    uint16_t grid_height;        ///< at most 10
    uint16_t grid_width;         ///< at most 17
    uint16_t weight_map_0[170];  ///< grid_width x grid_height used, row by row
    /// Weight maps of the other channels, laid out as weight_map_0.
    ///@{
    uint16_t weight_map_1[170];
    uint16_t weight_map_2[170];
    ///@}
    uint16_t fixed_512;  ///< always 512 after Configure
};
static_assert(sizeof(xo_css_m7_rgbir_kernel_config) == 1028, "xo_css_m7_rgbir_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_rgbir_kernel_config, ir_level, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_rgbir_kernel_config, grid_height, 2);
VELMOZEL_CHECK_OFFSET(xo_css_m7_rgbir_kernel_config, grid_width, 4);
VELMOZEL_CHECK_OFFSET(xo_css_m7_rgbir_kernel_config, weight_map_0, 6);
VELMOZEL_CHECK_OFFSET(xo_css_m7_rgbir_kernel_config, weight_map_1, 346);
VELMOZEL_CHECK_OFFSET(xo_css_m7_rgbir_kernel_config, weight_map_2, 686);
VELMOZEL_CHECK_OFFSET(xo_css_m7_rgbir_kernel_config, fixed_512, 1026);

// ---------------------------------------------------------------------------------------------------------
// Video HDR (filled in libVelmoZelVek only; declared in both builds).
// ---------------------------------------------------------------------------------------------------------

/// Video-HDR record (the `vhdr` record of xo_cp_output).
struct xo_vhdr_config {
    /// Total exposure of the two exposures.
    ///@{
    uint32_t total_exposure[2];
    ///@}
    uint8_t fixed_8;  ///< from the default record only
    /// Values taken from the tuning (tuned_N is the tuning parameter N of the kernel).
    ///@{
    uint8_t tuned_0;
    uint8_t tuned_1;
    uint32_t tuned_2;
    uint32_t tuned_3;
    float tuned_4;
    float tuned_5;
    float tuned_6;
    float tuned_7;
    uint8_t tuned_8;
    uint8_t tuned_9;
    ///@}
    float gamma_samples[1024];   ///< the gamma curve at 1024 evenly spaced points
    float tone_map_samples[18];  ///< the tone-map curve at 0 and at 2^-16 .. 2^0
    int16_t csc_inverse[9];      ///< inverse of the conversion matrix, row-major, 16384 = 1.0
    int16_t csc_offsets_neg[3];  ///< the conversion offsets, negated
    int16_t csc_matrix[9];       ///< copy of the conversion matrix
    int16_t csc_offset_0;        ///< copy of the first conversion offset
    int16_t fixed_4252[2];       ///< from the default record only
    cds_public_config cds;       ///< copy of the chroma down-scaling record
};
static_assert(sizeof(xo_vhdr_config) == 4268, "xo_vhdr_config size");
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, total_exposure, 0);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, fixed_8, 8);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, tuned_0, 9);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, tuned_1, 10);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, tuned_2, 12);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, tuned_3, 16);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, tuned_4, 20);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, tuned_7, 32);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, tuned_8, 36);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, tuned_9, 37);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, gamma_samples, 40);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, tone_map_samples, 4136);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, csc_inverse, 4208);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, csc_offsets_neg, 4226);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, csc_matrix, 4232);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, csc_offset_0, 4250);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, fixed_4252, 4252);
VELMOZEL_CHECK_OFFSET(xo_vhdr_config, cds, 4256);

#undef VELMOZEL_CHECK_OFFSET
