// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// Kernel configuration records of the statistics units: AWB, AF, AE and AWB filter response.
///
/// Each record embeds the six fields of its statistics grid, which the engine plans and writes before the
/// blocks run: grid_width, grid_height (blocks across and down), block_width_log2, block_height_log2 (block
/// sides as powers of two) and x_start, y_start (the grid's top-left pixel). Their position differs from
/// record to record. All records use their natural layout; sizes and offsets are checked below.

#include <cstddef>
#include <cstdint>

/// Checks at compile time that a field of record T lies at the byte offset its layout fixes.
#define VELMOZEL_CHECK_OFFSET(T, field, offset) \
    static_assert(offsetof(T, field) == (offset), #T "::" #field " must be at byte " #offset)

// ---------------------------------------------------------------------------------------------------------
// AWB statistics.
// ---------------------------------------------------------------------------------------------------------

/// White-balance statistics record (slot `awb`).
struct xo_css_m7_awb_kernel_config {
    uint16_t threshold_0;  ///< per-channel thresholds, in the order of their tuning parameters
    /// Thresholds, and whether the statistics are enabled.
    ///@{
    uint16_t threshold_1;
    uint16_t threshold_2;
    uint16_t threshold_3;
    uint8_t enable;
    ///@}
    uint8_t mode;  ///< statistics control value handed to the unit unchanged
    /// Grid of cells: cells across and down, and the cell size as powers of two.
    ///@{
    uint8_t grid_width;
    uint8_t grid_height;
    uint8_t block_width_log2;
    uint8_t block_height_log2;
    ///@}
    uint16_t x_start;  ///< always 10
    uint16_t y_start;  ///< always 2
};
static_assert(sizeof(xo_css_m7_awb_kernel_config) == 18, "xo_css_m7_awb_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_kernel_config, threshold_0, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_kernel_config, threshold_3, 6);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_kernel_config, enable, 8);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_kernel_config, mode, 9);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_kernel_config, grid_width, 10);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_kernel_config, block_height_log2, 13);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_kernel_config, x_start, 14);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_kernel_config, y_start, 16);

// ---------------------------------------------------------------------------------------------------------
// AF statistics.
// ---------------------------------------------------------------------------------------------------------

/// Auto-focus statistics record (slot `af`).
struct xo_css_m7_af_kernel_config {
    /// Taps of the first filter.
    ///@{
    uint8_t filter1_coeffs[12];
    ///@}
    uint32_t filter1_param;  ///< companion value of the first filter, handed over unchanged
    /// Taps of the second filter.
    ///@{
    uint8_t filter2_coeffs[12];
    ///@}
    uint32_t filter2_param;  ///< companion value of the second filter, handed over unchanged
    uint8_t control_0;       ///< control values handed over unchanged
    /// Control values.
    ///@{
    uint8_t control_1;
    uint8_t control_2;
    uint8_t control_3;
    ///@}
    uint8_t filter1_shift;  ///< normalisation shifts, computed from the coefficients
    /// Shift of the second filter; the grid of cells (cells across and down, cell size as powers of two,
    /// start); enable.
    ///@{
    uint8_t filter2_shift;
    uint8_t grid_width;
    uint8_t grid_height;
    uint8_t block_width_log2;
    uint8_t block_height_log2;
    uint16_t x_start;
    uint16_t y_start;
    uint8_t enable;
    ///@}
};
static_assert(sizeof(xo_css_m7_af_kernel_config) == 48, "xo_css_m7_af_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_af_kernel_config, filter1_coeffs, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_af_kernel_config, filter1_param, 12);
VELMOZEL_CHECK_OFFSET(xo_css_m7_af_kernel_config, filter2_coeffs, 16);
VELMOZEL_CHECK_OFFSET(xo_css_m7_af_kernel_config, filter2_param, 28);
VELMOZEL_CHECK_OFFSET(xo_css_m7_af_kernel_config, control_0, 32);
VELMOZEL_CHECK_OFFSET(xo_css_m7_af_kernel_config, filter1_shift, 36);
VELMOZEL_CHECK_OFFSET(xo_css_m7_af_kernel_config, filter2_shift, 37);
VELMOZEL_CHECK_OFFSET(xo_css_m7_af_kernel_config, grid_width, 38);
VELMOZEL_CHECK_OFFSET(xo_css_m7_af_kernel_config, x_start, 42);
VELMOZEL_CHECK_OFFSET(xo_css_m7_af_kernel_config, y_start, 44);
VELMOZEL_CHECK_OFFSET(xo_css_m7_af_kernel_config, enable, 46);

// ---------------------------------------------------------------------------------------------------------
// AE statistics.
// ---------------------------------------------------------------------------------------------------------

/// Auto-exposure statistics record (slot `ae`).
struct xo_css_m7_ae_kernel_config {
    uint16_t wb_gains[4];             ///< 1/256 units, order green, red, blue, green
    int16_t conversion_matrix[4][4];  ///< 1/128 units, row by row
    uint8_t weights[768];             ///< 32 x 24 cells, grid_width values per row
    /// Grid of cells: cells across and down, and the cell size as powers of two.
    ///@{
    uint8_t grid_width;
    uint8_t grid_height;
    uint8_t block_width_log2;
    uint8_t block_height_log2;
    ///@}
    uint16_t x_start;  ///< always 0
    uint16_t y_start;  ///< always 0
    /// Whether the statistics are enabled.
    ///@{
    uint8_t enable;
    ///@}
};
static_assert(sizeof(xo_css_m7_ae_kernel_config) == 818, "xo_css_m7_ae_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_ae_kernel_config, wb_gains, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_ae_kernel_config, conversion_matrix, 8);
VELMOZEL_CHECK_OFFSET(xo_css_m7_ae_kernel_config, weights, 40);
VELMOZEL_CHECK_OFFSET(xo_css_m7_ae_kernel_config, grid_width, 808);
VELMOZEL_CHECK_OFFSET(xo_css_m7_ae_kernel_config, x_start, 812);
VELMOZEL_CHECK_OFFSET(xo_css_m7_ae_kernel_config, y_start, 814);
VELMOZEL_CHECK_OFFSET(xo_css_m7_ae_kernel_config, enable, 816);

// ---------------------------------------------------------------------------------------------------------
// AWB filter-response statistics.
// ---------------------------------------------------------------------------------------------------------

/// White-balance filter-response statistics record (slot `awb_fr`).
struct xo_css_m7_awb_fr_kernel_config {
    /// Filter taps.
    ///@{
    uint8_t coeffs[6];
    ///@}
    uint32_t filter_param;  ///< companion value of the filter, handed over unchanged
    uint8_t shift;          ///< normalisation shift
    /// Grid of cells: cells across and down, and the cell size as powers of two.
    ///@{
    uint8_t grid_width;
    uint8_t grid_height;
    uint8_t block_width_log2;
    uint8_t block_height_log2;
    ///@}
    uint16_t x_start;  ///< always 10
    uint16_t y_start;  ///< always 2
    uint8_t enable;    ///< never written by the block
};
static_assert(sizeof(xo_css_m7_awb_fr_kernel_config) == 24, "xo_css_m7_awb_fr_kernel_config size");
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_fr_kernel_config, coeffs, 0);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_fr_kernel_config, filter_param, 8);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_fr_kernel_config, shift, 12);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_fr_kernel_config, grid_width, 13);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_fr_kernel_config, block_height_log2, 16);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_fr_kernel_config, x_start, 18);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_fr_kernel_config, y_start, 20);
VELMOZEL_CHECK_OFFSET(xo_css_m7_awb_fr_kernel_config, enable, 22);

#undef VELMOZEL_CHECK_OFFSET
