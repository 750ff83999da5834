// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// Records that cross the boundary between the camera stack and the engine: the per-frame runtime record and
/// the input records it points to, the per-engine context handed to every kernel block, the two output
/// records and the pipe interface the caller implements.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "velmozel/export.h"

// ---------------------------------------------------------------------------------------------------------
// Caller-side input records. The engine reads them only during the call that receives them and never writes
// them. Fields marked "dumped only" are read by no kernel; they exist so the runtime dump can record them.
// ---------------------------------------------------------------------------------------------------------

/// What a frame is used for. Value 1 selects the second tuning section; every other value the first.
enum xo_ume_frame_use : int32_t {
    xo_ume_frame_use_preview = 0,
    xo_ume_frame_use_still = 1,
    xo_ume_frame_use_video = 2,
    xo_ume_frame_use_continuous = 3,
};

/// How the sensor crops and scales the frame.
struct sensor_frame_params {
    /// The crop in the sensor array (pixels) and the horizontal and vertical scaling ratios.
    ///@{
    uint16_t crop_offset_x;
    uint16_t crop_offset_y;
    uint16_t cropped_width;
    uint16_t cropped_height;
    uint8_t h_scaling_num;
    uint8_t h_scaling_den;
    uint8_t v_scaling_num;
    uint8_t v_scaling_den;
    ///@}
    uint8_t aux_0;  ///< dumped only
    uint8_t aux_1;  ///< dumped only
};

/// The window of the sensor output that the stream takes, and the output size.
struct stream_resolution {
    /// The window the stream takes (sensor output pixels) and the output size.
    ///@{
    uint16_t input_left;
    uint16_t input_top;
    uint16_t input_width;
    uint16_t input_height;
    uint16_t output_width;
    uint16_t output_height;
    uint16_t output_padding;
    ///@}
};

/// Auxiliary sensor input; dumped only.
struct aux_input_params {
    /// Auxiliary values; dumped only.
    ///@{
    uint16_t value_0;
    uint16_t value_1;
    uint8_t flag_0;
    uint8_t flag_1;
    ///@}
};

/// The exposure of the frame.
///
/// The gains are factors: 1.0 is unity, and 0 is a gain of zero, not "no gain". Tuning over total gain reads
/// `analog_gain` x `digital_gain`, so a record zero-initialised with only `analog_gain` set is evaluated at a
/// total gain of 0 (every value on its first node): set `digital_gain` to 1.0 when the sensor applies none.
/// Without an exposure record (a null pointer) every gain reads as 1.0.
struct exposure_params {
    /// Exposure time (microseconds), analog and digital gain.
    ///@{
    int32_t exposure_time;
    float analog_gain;
    float digital_gain;
    ///@}
    uint32_t aux_0;    ///< dumped only
    uint32_t aux_1;    ///< dumped only
    uint8_t aux_flag;  ///< dumped only
    uint32_t aux_2;    ///< dumped only
};

/// Auto-exposure weight grid.
struct weight_grid {
    /// Cells across and down.
    ///@{
    uint16_t width;
    uint16_t height;
    ///@}
    const uint8_t* weights;  ///< width x height weights, row by row
};

/// White-balance results for the frame.
struct xo_ume_awb_results {
    uint32_t aux_0;  ///< dumped only
    uint32_t aux_1;  ///< dumped only
    /// Red and blue gains relative to green.
    ///@{
    float r_per_g;
    float b_per_g;
    ///@}
    uint32_t color_temperature;  ///< kelvin
    /// Saturation offset.
    ///@{
    float saturation_offset;
    ///@}
};

/// Gamma and tone-map curves given by the camera stack.
struct tone_curves {
    uintptr_t aux_0;  ///< dumped only
    uintptr_t aux_1;  ///< dumped only
    /// The gamma and tone-map curves and their lengths; a null curve is not given.
    ///@{
    const float* gamma_lut;
    int32_t gamma_lut_size;
    const float* tone_map_lut;
    int32_t tone_map_lut_size;
    ///@}
};

/// One value per Bayer channel.
struct xo_ume_color_channels {
    /// Values of the channels gr, r, b, gb.
    ///@{
    float channel[4];
    ///@}
};

/// RGB-IR weight maps: three maps of width x height unsigned 16-bit weights.
struct xo_ume_ir_weight_t {
    /// Map size and the three maps (width x height each).
    ///@{
    uint32_t width;
    uint32_t height;
    const uint16_t* map_0;
    const uint16_t* map_1;
    const uint16_t* map_2;
    ///@}
};

/// Colour processing inputs.
struct color_params {
    /// Colour matrix (rows R, G, B out) and black level per channel.
    ///@{
    float color_matrix[3][3];
    xo_ume_color_channels black_level;
    ///@}
    float aux_floats[4];  ///< dumped only
    uint32_t aux_0;       ///< not dumped
    /// Saturation factor, effect threshold and the IR weight maps (may be null).
    ///@{
    float saturation_factor;
    float effect_threshold;
    const xo_ume_ir_weight_t* ir_weight;
    ///@}
};

/// Lens shading gain grids, one per Bayer channel.
struct shading_params {
    const float* grid[4];  ///< one gain grid per Bayer channel, grid_width x grid_height floats
    /// Grid size, and whether the grids are new this frame.
    ///@{
    uint16_t grid_width;
    uint16_t grid_height;
    uint8_t grid_update;
    ///@}
};

/// Normalised rectangle, 0..8191 on both axes.
struct xo_rectangle {
    /// Edges of the rectangle.
    ///@{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    ///@}
};

/// Static sensor defects: a list of defective columns per sensor row.
///
/// `positions` holds one row of `max_per_row` values per sensor row, row 0 first. Each value is a 1-based
/// sensor column; a 0 ends that row's list early. `changed` is non-zero when the list is new for this frame;
/// the tables are rebuilt from it only then (and on every reset).
///
/// Caller contract: `positions` holds at least Y0 + H rows, where Y0 = frame_params->crop_offset_y +
/// resolution->input_top and H = resolution->input_height. The engine cannot check this. It reads rows Y0 to
/// Y0 + H - 1 and nothing outside them; in each it reads at most `max_per_row` values and stops at a 0. It
/// reads no value when `max_per_row` is 0 or negative, and a null `positions` with a non-zero `max_per_row`
/// counts as no list. Static defects are sensor positions, so a scaled frame uses none.
struct static_defects {
    /// Columns of the defects, max_per_row per sensor row; the list is new when changed is set.
    ///@{
    const int16_t* positions;
    int32_t max_per_row;
    uint8_t changed;
    ///@}
};

// ---------------------------------------------------------------------------------------------------------
// The runtime records.
// ---------------------------------------------------------------------------------------------------------

/// Per-frame input of the engine. Every pointer may be null.
struct OrlaZelRuntimeParams {
    /// The frame: id, use and tuning record; then the input records (null: not given) and the manual
    /// controls.
    ///@{
    int64_t frame_id;
    xo_ume_frame_use frame_use;
    int32_t tuning_index;
    const ::sensor_frame_params* frame_params;
    const ::stream_resolution* resolution;
    const ::aux_input_params* aux_input;
    const ::exposure_params* exposure;
    const ::weight_grid* ae_weight_grid;
    const ::xo_ume_awb_results* awb_results;
    const ::tone_curves* tone_curves;
    const ::color_params* color_params;
    const ::shading_params* shading_params;
    uint32_t aux_value;
    int8_t manual_brightness;
    int8_t manual_contrast;
    int8_t manual_hue;
    int8_t manual_saturation;
    int8_t manual_sharpness;
    uint32_t effects;
    const ::xo_rectangle* focus_rect;
    const ::static_defects* static_defects;
    uint8_t linear_gamma;
    uint8_t copy_main_config;
    uint8_t ull2_enable;
    ///@}
};

/// Runtime record of the single-pipe facade: the fields of OrlaZelRuntimeParams from frame_id through
/// static_defects.
struct VelmoZelRuntimeParams {
    /// The frame: id, use and tuning record; then the input records (null: not given) and the manual
    /// controls.
    ///@{
    int64_t frame_id;
    xo_ume_frame_use frame_use;
    int32_t tuning_index;
    const ::sensor_frame_params* frame_params;
    const ::stream_resolution* resolution;
    const ::aux_input_params* aux_input;
    const ::exposure_params* exposure;
    const ::weight_grid* ae_weight_grid;
    const ::xo_ume_awb_results* awb_results;
    const ::tone_curves* tone_curves;
    const ::color_params* color_params;
    const ::shading_params* shading_params;
    uint32_t aux_value;
    int8_t manual_brightness;
    int8_t manual_contrast;
    int8_t manual_hue;
    int8_t manual_saturation;
    int8_t manual_sharpness;
    uint32_t effects;
    const ::xo_rectangle* focus_rect;
    const ::static_defects* static_defects;
    ///@}
};

// ---------------------------------------------------------------------------------------------------------
// Camera-module characterisation. Only the fields below are read; the rest of the record belongs to the
// caller's camera stack.
// ---------------------------------------------------------------------------------------------------------

/// General sensor characterisation.
struct cmc_general_t {
    /// Reserved.
    ///@{
    uint8_t reserved[14];
    ///@}
    uint16_t color_order;  ///< Bayer colour order 0..3; other values read as 0
};
static_assert(offsetof(cmc_general_t, color_order) == 14, "cmc_general_t layout");

/// Sensor saturation levels.
struct cmc_saturation_level_t {
    /// Header of the record.
    ///@{
    uint8_t header[8];
    ///@}
    uint16_t saturation[4];  ///< per 2x2 cell position in sensor order: top-left, top-right, bottom-left,
                             /// bottom-right
};
static_assert(offsetof(cmc_saturation_level_t, saturation) == 8, "cmc_saturation_level_t layout");

/// The sensor characterisation record.
struct xo_cmc_t {
    /// The parts of the record; null where not given.
    ///@{
    uint8_t reserved_0[16];
    const cmc_general_t* cmc_general;
    uint8_t reserved_1[16];
    const cmc_saturation_level_t* cmc_saturation_level;
    ///@}
};
static_assert(offsetof(xo_cmc_t, cmc_general) == 16, "xo_cmc_t layout");
static_assert(offsetof(xo_cmc_t, cmc_saturation_level) == 40, "xo_cmc_t layout");

/// The tuning blob: a container of tuning records.
struct xo_binary_data {
    /// The bytes and their number.
    ///@{
    const void* data;
    uint32_t size;
    ///@}
};

// ---------------------------------------------------------------------------------------------------------
// Output records.
// ---------------------------------------------------------------------------------------------------------

struct xo_css_m7_lin_kernel_config;
struct xo_css_m7_obgrid_kernel_config;
struct xo_css_m7_bnr_kernel_config;
struct xo_css_m7_shd_kernel_config;
struct xo_css_m7_dm_kernel_config;
struct xo_css_m7_rgbpp_kernel_config;
struct xo_css_m7_yuvp1_b0_kernel_config;
struct xo_css_m7_yuvp2_kernel_config;
struct xo_css_m7_yuvp1_c0_kernel_config;
struct xo_css_tnr3_kernel_config;
struct xo_css_m7_dpc_kernel_config;
struct xo_css_m7_awb_kernel_config;
struct xo_css_m7_awb_fr_kernel_config;
struct xo_css_m7_anr_kernel_config;
struct xo_css_m7_af_kernel_config;
struct xo_css_m7_ae_kernel_config;
struct xo_css_xnr3_config;
struct xo_css_m7_rgbir_kernel_config;
struct xo_vhdr_config;

/// One pointer per kernel configuration record, null when the block has nothing valid to hand over.
struct zel_output {
    /// The record of each slot.
    ///@{
    xo_css_m7_lin_kernel_config* lin;
    xo_css_m7_obgrid_kernel_config* obgrid;
    xo_css_m7_bnr_kernel_config* bnr;
    xo_css_m7_shd_kernel_config* shd;
    xo_css_m7_dm_kernel_config* dm;
    xo_css_m7_rgbpp_kernel_config* rgbpp;
    xo_css_m7_yuvp1_b0_kernel_config* yuvp1_b0;
    xo_css_m7_yuvp2_kernel_config* yuvp2;
    xo_css_m7_yuvp1_c0_kernel_config* yuvp1_c0;
    xo_css_tnr3_kernel_config* tnr3;
    xo_css_m7_dpc_kernel_config* dpc;
    xo_css_m7_awb_kernel_config* awb;
    xo_css_m7_awb_fr_kernel_config* awb_fr;
    xo_css_m7_anr_kernel_config* anr;
    xo_css_m7_af_kernel_config* af;
    xo_css_m7_ae_kernel_config* ae;
    xo_css_xnr3_config* xnr3;
    xo_css_m7_rgbir_kernel_config* rgbir;
    ///@}
};
static_assert(sizeof(zel_output) == 18 * sizeof(void*), "zel_output holds eighteen pointers");

/// Computational-photography output: the video-HDR record (libVelmoZelVek, pipe version 2).
struct xo_cp_output {
    /// Video-HDR record; null on other pipe versions.
    ///@{
    xo_vhdr_config* vhdr;
    ///@}
};

// ---------------------------------------------------------------------------------------------------------
// The pipe object the caller implements.
// ---------------------------------------------------------------------------------------------------------

/// The pipe object the caller implements: it receives the records of every call.
class VELMOZEL_API ISPPipe {
  public:
    /// The pipe versions.
    enum pipe_ver : int32_t {
        pipe_ver_b0 = 0,
        pipe_ver_c0 = 1,
        pipe_ver_c0_vhdr = 2,
    };

    /// Slots 0 and 1: the destructor pair. The engine never destroys a pipe.
    virtual ~ISPPipe() = default;
    /// Slot 2: called once per Run, after SetIspConfig. The result is ignored.
    virtual int SetCpConfig(xo_cp_output cp) = 0;
    /// Slot 3: called once per Run and once per Reset. The result is ignored.
    virtual int SetIspConfig(zel_output out) = 0;
    /// Slot 4: the same value for the life of the engine.
    virtual pipe_ver GetPipeVer() = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Per-engine context handed (as a fresh copy) to every block call.
// ---------------------------------------------------------------------------------------------------------

struct CPFF;
class InterpMachine;

/// Machine arrays: one row per tuning record, two columns (frame-use index 0 and 1). A cell holds the machine
/// array built for that record and frame use, or null.
struct Array2DInterpMachine {
    int64_t count = 0;  ///< cells written
    /// Columns (frame-use indices) and the cells.
    ///@{
    int64_t columns = 2;
    std::vector<InterpMachine*> cells;
    ///@}
};

/// Machine counts, with the same rows and columns as the machine arrays.
struct Array2DDomainCounts {
    int64_t count = 0;  ///< cells written
    /// Columns (frame-use indices) and the cells.
    ///@{
    int64_t columns = 2;
    ///@}
    int64_t reserved = 0;  ///< always 0
    /// The cells.
    ///@{
    std::vector<int32_t> cells;
    ///@}
};

/// The per-engine context handed to every kernel block.
struct zel_parameters {
    /// The characterisation, the pipe, the tuning records and their machines, and what the tuning and the
    /// characterisation allow.
    ///@{
    const xo_cmc_t* cmc = nullptr;
    ISPPipe* pipe = nullptr;
    std::vector<CPFF*> cpffs;
    Array2DInterpMachine machines;
    Array2DDomainCounts domain_counts;
    uint32_t dump_id = 0;
    bool af_awb_grid_valid = false;
    bool awb_fr_grid_valid = false;
    bool ae_grid_valid = false;
    ///@}
    bool ull2_valid = false;      ///< libVelmoZelVek only
    float ull2_denoise_a = 0.0f;  ///< libVelmoZelVek only: noise-reduction strength factor
    float ull2_denoise_b = 0.0f;  ///< libVelmoZelVek only: sharpening strength factor
};
