// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// Kernel configuration records of the RGB and YUV domains: the RGB post-processing record, the two YUV-P1
/// records, the YUV-P2 record, XNR3 and TNR3, with their *_public_config parts.
///
/// These records are byte formats handed to the caller's pipe and written by the debug dumps. Every record
/// uses its natural layout; bytes that the natural layout would not leave free are declared as
/// reserved_<offset> members. Sizes and offsets are checked below.

#include <cstddef>
#include <cstdint>

/// Checks at compile time that a field of record T lies at the byte offset its layout fixes.
#define VELMOZEL_CHECK_OFFSET(T, field, offset) \
    static_assert(offsetof(T, field) == (offset), #T "::" #field " must be at byte " #offset)

// ---------------------------------------------------------------------------------------------------------
// RGB post-processing: colour correction matrix, gamma, colour-space conversion, chroma down-scaling.
// ---------------------------------------------------------------------------------------------------------

/// Colour correction matrix.
struct ccm_public_config {
    int16_t matrix[9];   ///< row-major, rows R, G, B out, columns R, G, B in; 8192 = 1.0
    int16_t offsets[3];  ///< per output channel
};
static_assert(sizeof(ccm_public_config) == 24, "ccm_public_config size");
VELMOZEL_CHECK_OFFSET(ccm_public_config, matrix, 0);
VELMOZEL_CHECK_OFFSET(ccm_public_config, offsets, 18);

/// Gamma curve.
struct gamma_corr_public_config {
    uint16_t lut[256];  ///< output for each input position of the gamma x axis, 0..8191
    int16_t enable;     ///< 1 = curve in use
};
static_assert(sizeof(gamma_corr_public_config) == 514, "gamma_corr_public_config size");
VELMOZEL_CHECK_OFFSET(gamma_corr_public_config, lut, 0);
VELMOZEL_CHECK_OFFSET(gamma_corr_public_config, enable, 512);

/// Colour space conversion, RGB to YUV.
struct csc_public_config {
    int16_t matrix[9];   ///< row-major, rows Y, U, V, columns R, G, B; 16384 = 1.0
    int16_t offsets[3];  ///< per output, on the 13-bit signal scale
};
static_assert(sizeof(csc_public_config) == 24, "csc_public_config size");
VELMOZEL_CHECK_OFFSET(csc_public_config, matrix, 0);
VELMOZEL_CHECK_OFFSET(csc_public_config, offsets, 18);

/// Chroma down-sampling filter.
struct cds_public_config {
    uint8_t coeffs[8];   ///< filter taps, two rows of four
    uint8_t norm_shift;  ///< normalisation shift of the filter sum
};
static_assert(sizeof(cds_public_config) == 9, "cds_public_config size");
VELMOZEL_CHECK_OFFSET(cds_public_config, coeffs, 0);
VELMOZEL_CHECK_OFFSET(cds_public_config, norm_shift, 8);

/// RGB post-processing record (slot `rgbpp`): colour matrix, gamma, colour space conversion, chroma
/// down-sampling.
struct xo_css_m7_rgbpp_kernel_config {
    /// The four stages of the record.
    ///@{
    ccm_public_config ccm;
    gamma_corr_public_config gamma;
    csc_public_config csc;
    cds_public_config cds;
    ///@}
};
static_assert(sizeof(xo_css_m7_rgbpp_kernel_config) == 572, "xo_css_m7_rgbpp_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_rgbpp_kernel_config, ccm, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_rgbpp_kernel_config, gamma, 24);
VELMOZEL_CHECK_OFFSET(xo_css_m7_rgbpp_kernel_config, csc, 538);
VELMOZEL_CHECK_OFFSET(xo_css_m7_rgbpp_kernel_config, cds, 562);

// ---------------------------------------------------------------------------------------------------------
// YUV-P1 parts: chroma noise reduction, Y edge enhancement and noise reduction, image enhancement filter,
// Y down-sampling.
// ---------------------------------------------------------------------------------------------------------

/// Chroma noise reduction of the YUV-P1 group.
struct yuvp1_chnr_public_config {
    /// Values taken from the tuning (tuned_N is the tuning parameter N of the kernel).
    ///@{
    uint16_t tuned_0;
    uint16_t tuned_1;
    uint8_t tuned_2;
    uint8_t tuned_3;
    uint8_t tuned_4;
    uint8_t tuned_5;
    uint8_t tuned_6;
    uint8_t tuned_7;
    ///@}
    uint8_t fir_centre;  ///< symmetric 5-tap filter: tap2, tap1, centre, tap1, tap2, summing to 32
    /// Filter taps, and a value taken from the tuning (tuned_10).
    ///@{
    uint8_t fir_tap1;
    uint8_t fir_tap2;
    uint16_t tuned_10;
    ///@}
};
static_assert(sizeof(yuvp1_chnr_public_config) == 16, "yuvp1_chnr_public_config size");
VELMOZEL_CHECK_OFFSET(yuvp1_chnr_public_config, tuned_0, 0);
VELMOZEL_CHECK_OFFSET(yuvp1_chnr_public_config, tuned_1, 2);
VELMOZEL_CHECK_OFFSET(yuvp1_chnr_public_config, tuned_2, 4);
VELMOZEL_CHECK_OFFSET(yuvp1_chnr_public_config, tuned_7, 9);
VELMOZEL_CHECK_OFFSET(yuvp1_chnr_public_config, fir_centre, 10);
VELMOZEL_CHECK_OFFSET(yuvp1_chnr_public_config, fir_tap1, 11);
VELMOZEL_CHECK_OFFSET(yuvp1_chnr_public_config, fir_tap2, 12);
VELMOZEL_CHECK_OFFSET(yuvp1_chnr_public_config, tuned_10, 14);

/// Luma edge enhancement and noise reduction of the YUV-P1 group (B0 form).
struct yuvp1_y_ee_nr_public_config {
    uint8_t tuned_0;        ///< a four-fold tap of the filter
    uint8_t tuned_1;        ///< the other four-fold tap
    uint8_t filter_centre;  ///< derived centre weight, 0..63
    /// Values taken from the tuning (tuned_N), and reserved bytes (always 0).
    ///@{
    uint8_t reserved;
    uint16_t tuned_4;
    uint16_t tuned_5;
    uint16_t tuned_6;
    uint16_t tuned_7;
    uint8_t tuned_8;
    uint8_t tuned_9;
    uint8_t tuned_10;
    uint8_t tuned_11;
    uint8_t tuned_12;
    uint8_t tuned_13;
    uint8_t tuned_14;
    uint8_t tuned_15;
    uint8_t tuned_16;
    uint16_t tuned_18;
    uint8_t tuned_19;
    uint8_t tuned_2;
    uint8_t tuned_3;
    uint8_t reserved_27;
    uint8_t tuned_20;
    uint8_t tuned_21;
    uint8_t tuned_22;
    uint8_t tuned_23;
    uint8_t tuned_24;
    uint16_t tuned_25;
    uint16_t tuned_26;
    uint16_t tuned_27;
    uint16_t tuned_28;
    ///@}
};
static_assert(sizeof(yuvp1_y_ee_nr_public_config) == 42, "yuvp1_y_ee_nr_public_config size");
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_0, 0);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_1, 1);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, filter_centre, 2);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, reserved, 3);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_4, 4);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_5, 6);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_6, 8);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_7, 10);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_8, 12);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_16, 20);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_18, 22);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_19, 24);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_2, 25);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_3, 26);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_20, 28);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_24, 32);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_25, 34);
VELMOZEL_CHECK_OFFSET(yuvp1_y_ee_nr_public_config, tuned_28, 40);

/// One configuration unit of the image enhancement filter: a piecewise-linear curve with N breakpoints x and
/// N - 1 segments, segment i starting at x[i] with value b[i] and slope a[i] (4 fraction bits).
template <int N>
/// A configuration unit: a piecewise-linear function of N breakpoints.
struct yuvp1_iefd_cu_public_config {
    /// Breakpoints x, slopes a (4 fraction bits) and values b at the breakpoints.
    ///@{
    int16_t x[N];
    int16_t a[N - 1];
    int16_t b[N - 1];
    ///@}
};
static_assert(sizeof(yuvp1_iefd_cu_public_config<2>) == 8, "two-point unit size");
static_assert(sizeof(yuvp1_iefd_cu_public_config<4>) == 20, "four-point unit size");
static_assert(sizeof(yuvp1_iefd_cu_public_config<6>) == 32, "six-point unit size");

/// The configuration units of the image enhancement filter.
struct yuvp1_iefd_cfg_units_public_config {
    /// The units, each a piecewise-linear function.
    ///@{
    yuvp1_iefd_cu_public_config<2> cu1;
    yuvp1_iefd_cu_public_config<6> cu_ed;
    yuvp1_iefd_cu_public_config<2> cu3;
    yuvp1_iefd_cu_public_config<2> cu5;
    yuvp1_iefd_cu_public_config<4> cu6;
    yuvp1_iefd_cu_public_config<2> cu7;
    yuvp1_iefd_cu_public_config<4> cu_unsharp;
    yuvp1_iefd_cu_public_config<6> cu_radial;
    yuvp1_iefd_cu_public_config<2> cu_vssnlm;
    ///@}
};
static_assert(sizeof(yuvp1_iefd_cfg_units_public_config) == 144, "yuvp1_iefd_cfg_units_public_config size");
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu1.x, 0);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu1.a, 4);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu1.b, 6);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu_ed.x, 8);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu_ed.a, 20);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu_ed.b, 30);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu3.x, 40);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu3.a, 44);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu3.b, 46);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu5.x, 48);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu5.a, 52);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu5.b, 54);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu6.x, 56);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu6.a, 64);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu6.b, 70);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu7.x, 76);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu7.a, 80);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu7.b, 82);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu_unsharp.x, 84);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu_unsharp.a, 92);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu_unsharp.b, 98);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu_radial.x, 104);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu_radial.a, 116);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu_radial.b, 126);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu_vssnlm.x, 136);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu_vssnlm.a, 140);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_cfg_units_public_config, cu_vssnlm.b, 142);

/// Image enhancement filter of the YUV-P1 group (C0 form).
struct yuvp1_iefd_public_config {
    /// The configuration units, then values taken from the tuning (tuned_N).
    ///@{
    yuvp1_iefd_cfg_units_public_config cfg_units;
    uint8_t tuned_27;
    uint8_t tuned_32;
    uint8_t tuned_45;
    uint8_t tuned_69;
    uint8_t tuned_73;
    uint8_t tuned_36;
    uint8_t tuned_46;
    uint8_t tuned_54;
    uint8_t tuned_47;
    uint16_t tuned_28;
    uint16_t tuned_29;
    uint16_t tuned_30;
    uint16_t tuned_31;
    uint8_t tuned_33;
    uint8_t tuned_34;
    uint8_t tuned_35;
    uint8_t reserved_165;
    uint8_t tuned_37;
    uint16_t tuned_38;
    ///@}
    uint16_t tuned_39;  ///< unsharp kernel weights w0 (centre) .. w5
    /// Values taken from the tuning (tuned_N), and reserved bytes (always 0).
    ///@{
    uint16_t tuned_40;
    uint16_t tuned_41;
    uint16_t tuned_42;
    uint16_t tuned_43;
    uint16_t tuned_44;
    uint8_t reserved_182[2];
    ///@}
    int16_t center_x;       ///< -(output width / 2)
    int16_t center_y;       ///< -(output height / 2)
    uint32_t center_x_sqr;  ///< (output width / 2)^2, at most 24 bits
    uint32_t center_y_sqr;  ///< (output height / 2)^2, at most 24 bits
    int8_t radial_shift;    ///< normalisation shift of the squared radius
    uint8_t radial_gain;    ///< 0..127
    /// Values taken from the tuning (tuned_N is the tuning parameter N of the kernel).
    ///@{
    uint8_t tuned_70;
    uint8_t tuned_71;
    uint8_t tuned_72;
    uint8_t tuned_63;
    ///@}
    uint8_t tuned_64;  ///< first sharpening strength, 0..63
    /// Value taken from the tuning (second sharpening strength).
    ///@{
    uint8_t tuned_65;
    ///@}
    uint8_t tuned_66;  ///< second sharpening strength, 0..63
    /// Values taken from the tuning (tuned_N), and reserved bytes (always 0).
    ///@{
    uint16_t tuned_67;
    uint16_t tuned_68;
    uint8_t reserved_210[2];
    uint8_t tuned_48;
    uint8_t tuned_49;
    uint8_t tuned_50;
    uint8_t tuned_51;
    uint8_t tuned_52;
    uint8_t tuned_53;
    ///@}
};
static_assert(sizeof(yuvp1_iefd_public_config) == 220, "yuvp1_iefd_public_config size");
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, cfg_units, 0);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_27, 144);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_32, 145);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_45, 146);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_69, 147);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_73, 148);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_36, 149);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_46, 150);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_54, 151);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_47, 152);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_28, 154);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_31, 160);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_33, 162);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_35, 164);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_37, 166);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_38, 168);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_39, 170);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_44, 180);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, center_x, 184);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, center_y, 186);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, center_x_sqr, 188);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, center_y_sqr, 192);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, radial_shift, 196);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, radial_gain, 197);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_70, 198);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_72, 200);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_63, 201);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_64, 202);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_65, 203);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_66, 204);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_67, 206);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_68, 208);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_48, 212);
VELMOZEL_CHECK_OFFSET(yuvp1_iefd_public_config, tuned_53, 217);

/// The Y down-sampling part; the YUV-P1 and YUV-P2 records carry the same layout under two types.
struct yuvp1_yds_public_config {
    uint8_t coeffs[8];   ///< filter taps, two rows of four
    uint8_t norm_shift;  ///< normalisation shift of the filter sum
    uint8_t yds_tail;    ///< taken from the default like the rest
};
static_assert(sizeof(yuvp1_yds_public_config) == 10, "yuvp1_yds_public_config size");
VELMOZEL_CHECK_OFFSET(yuvp1_yds_public_config, norm_shift, 8);
VELMOZEL_CHECK_OFFSET(yuvp1_yds_public_config, yds_tail, 9);

/// YUV-P1 record of pipe version 0 (slot `yuvp1_b0`).
struct xo_css_m7_yuvp1_b0_kernel_config {
    /// The stages of the record.
    ///@{
    yuvp1_y_ee_nr_public_config y_ee_nr;
    yuvp1_yds_public_config yuvp1_yds;
    yuvp1_chnr_public_config chnr;
    ///@}
};
static_assert(sizeof(xo_css_m7_yuvp1_b0_kernel_config) == 68, "xo_css_m7_yuvp1_b0_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_yuvp1_b0_kernel_config, y_ee_nr, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_yuvp1_b0_kernel_config, yuvp1_yds, 42);
VELMOZEL_CHECK_OFFSET(xo_css_m7_yuvp1_b0_kernel_config, chnr, 52);

/// YUV-P1 record of pipe versions 1 and 2 (slot `yuvp1_c0`).
struct xo_css_m7_yuvp1_c0_kernel_config {
    /// The stages of the record.
    ///@{
    yuvp1_iefd_public_config iefd;
    yuvp1_yds_public_config yuvp1_yds;
    yuvp1_chnr_public_config chnr;
    ///@}
};
static_assert(sizeof(xo_css_m7_yuvp1_c0_kernel_config) == 248, "xo_css_m7_yuvp1_c0_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_yuvp1_c0_kernel_config, iefd, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_yuvp1_c0_kernel_config, yuvp1_yds, 220);
VELMOZEL_CHECK_OFFSET(xo_css_m7_yuvp1_c0_kernel_config, chnr, 230);

// ---------------------------------------------------------------------------------------------------------
// YUV-P2: Y tone mapping, Y down-sampling, total colour correction.
// ---------------------------------------------------------------------------------------------------------

/// Y tone mapping of the YUV-P2 group.
struct yuvp2_ytm_public_config {
    uint16_t entries[256];  ///< Y tone-mapping curve
    uint32_t ytm_tail;      ///< taken from the default with the curve
};
static_assert(sizeof(yuvp2_ytm_public_config) == 516, "yuvp2_ytm_public_config size");
VELMOZEL_CHECK_OFFSET(yuvp2_ytm_public_config, entries, 0);
VELMOZEL_CHECK_OFFSET(yuvp2_ytm_public_config, ytm_tail, 512);

/// Luma down-sampling filter of the YUV-P2 group.
struct yuvp2_yds_public_config {
    uint8_t coeffs[8];   ///< filter taps, two rows of four
    uint8_t norm_shift;  ///< normalisation shift of the filter sum
    uint8_t yds_tail;    ///< taken from the default like the rest
};
static_assert(sizeof(yuvp2_yds_public_config) == 10, "yuvp2_yds_public_config size");
VELMOZEL_CHECK_OFFSET(yuvp2_yds_public_config, norm_shift, 8);
VELMOZEL_CHECK_OFFSET(yuvp2_yds_public_config, yds_tail, 9);

/// Chroma matrix [[a, b], [c, d]] of one sector, 1024 = 1.0.
struct yuvp2_tcc_macc_elem_public_config {
    /// The matrix [[a, b], [c, d]], 1024 = 1.0.
    ///@{
    int16_t a;
    int16_t b;
    int16_t c;
    int16_t d;
    ///@}
};
static_assert(sizeof(yuvp2_tcc_macc_elem_public_config) == 8, "yuvp2_tcc_macc_elem_public_config size");

/// The chroma matrices of the total colour correction.
struct yuvp2_tcc_macc_table_public_config {
    yuvp2_tcc_macc_elem_public_config entries[16];  ///< one per sector of the chroma plane
};
static_assert(sizeof(yuvp2_tcc_macc_table_public_config) == 128, "yuvp2_tcc_macc_table_public_config size");

/// Inverse-luma table of the total colour correction.
struct yuvp2_tcc_inv_y_lut_public_config {
    /// Table entries.
    ///@{
    uint16_t entries[14];
    ///@}
};
static_assert(sizeof(yuvp2_tcc_inv_y_lut_public_config) == 28, "yuvp2_tcc_inv_y_lut_public_config size");

/// Chroma gain curve of the total colour correction.
struct yuvp2_tcc_gain_pcwl_public_config {
    uint16_t entries[258];  ///< chroma gain curve
};
static_assert(sizeof(yuvp2_tcc_gain_pcwl_public_config) == 516, "yuvp2_tcc_gain_pcwl_public_config size");

/// Radius-squared table of the total colour correction.
struct yuvp2_tcc_r_sqr_lut_public_config {
    /// Table entries.
    ///@{
    uint16_t entries[24];
    ///@}
};
static_assert(sizeof(yuvp2_tcc_r_sqr_lut_public_config) == 48, "yuvp2_tcc_r_sqr_lut_public_config size");

/// Total colour correction of the YUV-P2 group.
struct yuvp2_tcc_public_config {
    uint8_t blend_shift;  ///< 3 or 4
    uint8_t tcc_flag;     ///< from the default record
    /// Blend weights, then the tables of the stage.
    ///@{
    uint8_t blend_weight_0;
    uint8_t blend_weight_1;
    yuvp2_tcc_macc_table_public_config macc_table;
    yuvp2_tcc_inv_y_lut_public_config inv_y_lut;
    yuvp2_tcc_gain_pcwl_public_config gain_pcwl;
    yuvp2_tcc_r_sqr_lut_public_config r_sqr_lut;
    ///@}
};
static_assert(sizeof(yuvp2_tcc_public_config) == 724, "yuvp2_tcc_public_config size");
VELMOZEL_CHECK_OFFSET(yuvp2_tcc_public_config, blend_shift, 0);
VELMOZEL_CHECK_OFFSET(yuvp2_tcc_public_config, tcc_flag, 1);
VELMOZEL_CHECK_OFFSET(yuvp2_tcc_public_config, blend_weight_0, 2);
VELMOZEL_CHECK_OFFSET(yuvp2_tcc_public_config, blend_weight_1, 3);
VELMOZEL_CHECK_OFFSET(yuvp2_tcc_public_config, macc_table, 4);
VELMOZEL_CHECK_OFFSET(yuvp2_tcc_public_config, inv_y_lut, 132);
VELMOZEL_CHECK_OFFSET(yuvp2_tcc_public_config, gain_pcwl, 160);
VELMOZEL_CHECK_OFFSET(yuvp2_tcc_public_config, r_sqr_lut, 676);

/// YUV-P2 record (slot `yuvp2`): tone mapping, down-sampling, total colour correction.
struct xo_css_m7_yuvp2_kernel_config {
    /// The stages of the record.
    ///@{
    yuvp2_ytm_public_config ytm;
    yuvp2_yds_public_config yuvp2_yds;
    yuvp2_tcc_public_config tcc;
    ///@}
};
static_assert(sizeof(xo_css_m7_yuvp2_kernel_config) == 1252, "xo_css_m7_yuvp2_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_yuvp2_kernel_config, ytm, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_yuvp2_kernel_config, yuvp2_yds, 516);
VELMOZEL_CHECK_OFFSET(xo_css_m7_yuvp2_kernel_config, tcc, 526);

// ---------------------------------------------------------------------------------------------------------
// XNR3 noise reduction: eleven unsigned 32-bit words.
// ---------------------------------------------------------------------------------------------------------

/// XNR3 noise reduction record (slot `xnr3`).
struct xo_css_xnr3_config {
    /// Values taken from the tuning (tuned_N is the tuning parameter N of the kernel).
    ///@{
    uint32_t tuned_0;
    uint32_t tuned_1;
    uint32_t tuned_2;
    uint32_t tuned_3;
    uint32_t tuned_4;
    uint32_t tuned_5;
    uint32_t tuned_6;
    uint32_t tuned_7;
    uint32_t tuned_8;
    uint32_t tuned_9;
    ///@}
    uint32_t denoise_level;  ///< 0..2047
};
static_assert(sizeof(xo_css_xnr3_config) == 44, "xo_css_xnr3_config size");
VELMOZEL_CHECK_OFFSET(xo_css_xnr3_config, tuned_0, 0);
VELMOZEL_CHECK_OFFSET(xo_css_xnr3_config, tuned_9, 36);
VELMOZEL_CHECK_OFFSET(xo_css_xnr3_config, denoise_level, 40);

// ---------------------------------------------------------------------------------------------------------
// Temporal noise reduction: 21 unsigned 32-bit words.
// ---------------------------------------------------------------------------------------------------------

/// Temporal noise reduction record (slot `tnr3`).
struct xo_css_tnr3_kernel_config {
    /// Values taken from the tuning (tuned_N is the tuning parameter N of the kernel).
    ///@{
    uint32_t tuned_0;
    uint32_t tuned_1;
    uint32_t tuned_2;
    uint32_t tuned_3;
    uint32_t tuned_4;
    uint32_t tuned_5;
    ///@}
    uint32_t knee_y[2];   ///< luma of sigma points 1 and 2
    uint32_t sigma_y[4];  ///< sigma at luma 0, knee_y[0], knee_y[1], 2047
    /// Chroma sigmas at the same luma points as sigma_y.
    ///@{
    uint32_t sigma_u[4];
    uint32_t sigma_v[4];
    ///@}
    uint32_t fixed_20;  ///< always the value of the default record
};
static_assert(sizeof(xo_css_tnr3_kernel_config) == 84, "xo_css_tnr3_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_tnr3_kernel_config, tuned_0, 0);
VELMOZEL_CHECK_OFFSET(xo_css_tnr3_kernel_config, tuned_5, 20);
VELMOZEL_CHECK_OFFSET(xo_css_tnr3_kernel_config, knee_y, 24);
VELMOZEL_CHECK_OFFSET(xo_css_tnr3_kernel_config, sigma_y, 32);
VELMOZEL_CHECK_OFFSET(xo_css_tnr3_kernel_config, sigma_u, 48);
VELMOZEL_CHECK_OFFSET(xo_css_tnr3_kernel_config, sigma_v, 64);
VELMOZEL_CHECK_OFFSET(xo_css_tnr3_kernel_config, fixed_20, 80);

#undef VELMOZEL_CHECK_OFFSET
