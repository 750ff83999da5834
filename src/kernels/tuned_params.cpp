// SPDX-License-Identifier: Apache-2.0
#include "kernels/tuned_params.h"

#include <cassert>

#include "interp/interp_machine.h"

namespace {

using R = TunedReader;

constexpr TunedParamSpec Value(TunedReader reader, Blocks block, int32_t id, Type type, int32_t elements,
                               const char* field, TunedPipes pipes = TunedPipes::kEvery) {
    return TunedParamSpec{reader, block, id, type, elements, TunedRole::kValue, pipes, field, nullptr};
}
constexpr TunedParamSpec YeeNr(int32_t id, Type type) {
    // The field names follow the parameter ids.
    constexpr const char* kFields[] = {"tuned_0",  "tuned_1",  "tuned_2",  "tuned_3",  "tuned_4",  "tuned_5",
                                       "tuned_6",  "tuned_7",  "tuned_8",  "tuned_9",  "tuned_10", "tuned_11",
                                       "tuned_12", "tuned_13", "tuned_14", "tuned_15", "tuned_16", "tuned_17",
                                       "tuned_18", "tuned_19", "tuned_20", "tuned_21", "tuned_22", "tuned_23",
                                       "tuned_24", "tuned_25", "tuned_26", "tuned_27", "tuned_28"};
    return Value(R::kYeeNr, Blocks_YEENR, id, type, 1, kFields[id], TunedPipes::kB0);
}
// A part of a configuration unit of the image enhancement filter; `points` is the unit's breakpoint count.
constexpr TunedParamSpec Unit(TunedRole role, int32_t id, int32_t points, const char* field) {
    return TunedParamSpec{R::kIefd, Blocks_IEFD,     id,    Type_s16_6, points,
                          role,     TunedPipes::kC0, field, nullptr};
}
constexpr TunedParamSpec Scalar(int32_t id, Type type, const char* field) {
    return Value(R::kIefd, Blocks_IEFD, id, type, 1, field, TunedPipes::kC0);
}
// A read whose field the kernel recomputes from `from` afterwards.
constexpr TunedParamSpec Recomputed(TunedParamSpec spec, const char* from) {
    spec.recomputed_from = from;
    return spec;
}
// A scalar of the image enhancement filter that the block recomputes from the output resolution.
constexpr TunedParamSpec Radial(int32_t id, Type type, const char* field) {
    return Recomputed(Scalar(id, type, field), "the output resolution");
}
constexpr TunedParamSpec Hdr(int32_t id, const char* field) {
    return Value(R::kVhdr, Blocks_VHDR, id, Type_s16_6, 1, field, TunedPipes::kVideoHdr);
}

// Every read of every kernel, by reader (in TunedReader order) and parameter id.
constexpr TunedParamSpec kTable[] = {
    // Defect pixel correction: the gradient threshold.
    Value(R::kDpc, Blocks_DPC, 0, Type_u32_0, 1, "dpc_grad_threshold"),
    // Linearisation: one 65-entry curve per colour channel.
    Value(R::kLin, Blocks_LIN, 0, Type_u16_7, 65, "curve_lut_GR"),
    Value(R::kLin, Blocks_LIN, 1, Type_u16_7, 65, "curve_lut_R"),
    Value(R::kLin, Blocks_LIN, 2, Type_u16_7, 65, "curve_lut_B"),
    Value(R::kLin, Blocks_LIN, 3, Type_u16_7, 65, "curve_lut_GB"),
    // AWB statistics.
    Value(R::kAwb, Blocks_AWB, 0, Type_u16_7, 1, "threshold_0"),
    Value(R::kAwb, Blocks_AWB, 1, Type_u16_7, 1, "threshold_1"),
    Value(R::kAwb, Blocks_AWB, 2, Type_u16_7, 1, "threshold_2"),
    Value(R::kAwb, Blocks_AWB, 3, Type_u16_7, 1, "threshold_3"),
    Value(R::kAwb, Blocks_AWB, 4, Type_u8, 1, "mode"),
    // AF statistics.
    Value(R::kAf, Blocks_AF, 0, Type_u8, 1, "control_0"),
    Value(R::kAf, Blocks_AF, 1, Type_u8, 1, "control_1"),
    Value(R::kAf, Blocks_AF, 2, Type_u8, 1, "control_2"),
    Value(R::kAf, Blocks_AF, 3, Type_u8, 1, "control_3"),
    Value(R::kAf, Blocks_AF, 10, Type_u8, 12, "filter1_coeffs"),
    Value(R::kAf, Blocks_AF, 11, Type_u32_0, 1, "filter1_param"),
    Value(R::kAf, Blocks_AF, 12, Type_u8, 12, "filter2_coeffs"),
    Value(R::kAf, Blocks_AF, 13, Type_u32_0, 1, "filter2_param"),
    // Bayer noise reduction.
    Value(R::kBnr, Blocks_BNR, 0, Type_u16_7, 1, "tuned_0"),
    Value(R::kBnr, Blocks_BNR, 1, Type_u8, 1, "tuned_1"),
    Value(R::kBnr, Blocks_BNR, 2, Type_u8, 1, "tuned_2"),
    Value(R::kBnr, Blocks_BNR, 4, Type_u8, 1, "tuned_4"),
    Value(R::kBnr, Blocks_BNR, 5, Type_u8, 1, "tuned_5"),
    Value(R::kBnr, Blocks_BNR, 6, Type_u32_0, 1, "tuned_6"),
    Value(R::kBnr, Blocks_BNR, 7, Type_u32_0, 1, "tuned_7"),
    Value(R::kBnr, Blocks_BNR, 8, Type_u32_0, 1, "tuned_8"),
    Value(R::kBnr, Blocks_BNR, 9, Type_u8, 1, "blend_w0"),
    Value(R::kBnr, Blocks_BNR, 10, Type_u8, 1, "blend_w1"),
    Value(R::kBnr, Blocks_BNR, 12, Type_s16_6, 1, "tuned_12"),
    Value(R::kBnr, Blocks_BNR, 13, Type_u8, 1, "tuned_13"),
    Value(R::kBnr, Blocks_BNR, 14, Type_u8, 1, "tuned_14"),
    Value(R::kBnr, Blocks_BNR, 15, Type_u8, 1, "tuned_15"),
    Value(R::kBnr, Blocks_BNR, 16, Type_u32_0, 1, "tuned_16"),
    Value(R::kBnr, Blocks_BNR, 17, Type_u32_0, 1, "tuned_17"),
    Value(R::kBnr, Blocks_BNR, 18, Type_u32_0, 1, "tuned_18"),
    Value(R::kBnr, Blocks_BNR, 19, Type_u32_0, 1, "tuned_19"),
    Value(R::kBnr, Blocks_BNR, 20, Type_u32_0, 1, "tuned_20"),
    Value(R::kBnr, Blocks_BNR, 21, Type_u32_0, 1, "tuned_21"),
    Value(R::kBnr, Blocks_BNR, 22, Type_u32_0, 1, "tuned_22"),
    Value(R::kBnr, Blocks_BNR, 23, Type_u32_0, 1, "tuned_23"),
    Value(R::kBnr, Blocks_BNR, 24, Type_u8, 1, "tuned_24"),
    Value(R::kBnr, Blocks_BNR, 25, Type_u8, 1, "tuned_25"),
    Value(R::kBnr, Blocks_BNR, 26, Type_u8, 1, "tuned_26"),
    Value(R::kBnr, Blocks_BNR, 27, Type_u8, 1, "tuned_27"),
    // Advanced noise reduction.
    Value(R::kAnr, Blocks_ANR, 0, Type_s16_6, 1, "tuned_0"),
    Value(R::kAnr, Blocks_ANR, 1, Type_s16_6, 1, "transform[0].plane_param[0]"),
    Value(R::kAnr, Blocks_ANR, 2, Type_s16_6, 1, "transform[0].plane_param[1]"),
    Value(R::kAnr, Blocks_ANR, 3, Type_s16_6, 1, "transform[0].plane_param[2]"),
    Value(R::kAnr, Blocks_ANR, 4, Type_s16_6, 1, "transform[0].plane_param[3]"),
    Value(R::kAnr, Blocks_ANR, 5, Type_s16_6, 1, "transform[0].plane_param[4]"),
    Value(R::kAnr, Blocks_ANR, 6, Type_s16_6, 1, "transform[0].plane_param[5]"),
    Value(R::kAnr, Blocks_ANR, 7, Type_s16_6, 1, "transform[0].plane_param[6]"),
    Value(R::kAnr, Blocks_ANR, 8, Type_s16_6, 1, "transform[0].plane_param[7]"),
    Value(R::kAnr, Blocks_ANR, 9, Type_s16_6, 1, "transform[1].plane_param[0]"),
    Value(R::kAnr, Blocks_ANR, 10, Type_s16_6, 1, "transform[1].plane_param[1]"),
    Value(R::kAnr, Blocks_ANR, 11, Type_s16_6, 1, "transform[1].plane_param[2]"),
    Value(R::kAnr, Blocks_ANR, 12, Type_s16_6, 1, "transform[1].plane_param[3]"),
    Value(R::kAnr, Blocks_ANR, 13, Type_s16_6, 1, "transform[1].plane_param[4]"),
    Value(R::kAnr, Blocks_ANR, 14, Type_s16_6, 1, "transform[1].plane_param[5]"),
    Value(R::kAnr, Blocks_ANR, 15, Type_s16_6, 1, "transform[1].plane_param[6]"),
    Value(R::kAnr, Blocks_ANR, 16, Type_s16_6, 1, "transform[1].plane_param[7]"),
    Value(R::kAnr, Blocks_ANR, 17, Type_s16_6, 1, "transform[2].plane_param[0]"),
    Value(R::kAnr, Blocks_ANR, 18, Type_s16_6, 1, "transform[2].plane_param[1]"),
    Value(R::kAnr, Blocks_ANR, 19, Type_s16_6, 1, "transform[2].plane_param[2]"),
    Value(R::kAnr, Blocks_ANR, 20, Type_s16_6, 1, "transform[2].plane_param[3]"),
    Value(R::kAnr, Blocks_ANR, 21, Type_s16_6, 1, "transform[2].plane_param[4]"),
    Value(R::kAnr, Blocks_ANR, 22, Type_s16_6, 1, "transform[2].plane_param[5]"),
    Value(R::kAnr, Blocks_ANR, 23, Type_s16_6, 1, "transform[2].plane_param[6]"),
    Value(R::kAnr, Blocks_ANR, 24, Type_s16_6, 1, "transform[2].plane_param[7]"),
    Value(R::kAnr, Blocks_ANR, 25, Type_s16_6, 1, "transform[0].beta[0]"),
    Value(R::kAnr, Blocks_ANR, 26, Type_s16_6, 1, "transform[0].beta[1]"),
    Value(R::kAnr, Blocks_ANR, 27, Type_s16_6, 1, "transform[0].beta[2]"),
    Value(R::kAnr, Blocks_ANR, 28, Type_s16_6, 1, "transform[0].beta[3]"),
    Value(R::kAnr, Blocks_ANR, 29, Type_s16_6, 1, "transform[1].beta[0]"),
    Value(R::kAnr, Blocks_ANR, 30, Type_s16_6, 1, "transform[1].beta[1]"),
    Value(R::kAnr, Blocks_ANR, 31, Type_s16_6, 1, "transform[1].beta[2]"),
    Value(R::kAnr, Blocks_ANR, 32, Type_s16_6, 1, "transform[1].beta[3]"),
    Value(R::kAnr, Blocks_ANR, 33, Type_s16_6, 1, "transform[2].beta[0]"),
    Value(R::kAnr, Blocks_ANR, 34, Type_s16_6, 1, "transform[2].beta[1]"),
    Value(R::kAnr, Blocks_ANR, 35, Type_s16_6, 1, "transform[2].beta[2]"),
    Value(R::kAnr, Blocks_ANR, 36, Type_s16_6, 1, "transform[2].beta[3]"),
    Value(R::kAnr, Blocks_ANR, 38, Type_s16_6, 1, "beta_scale"),
    Value(R::kAnr, Blocks_ANR, 41, Type_s16_6, 64, "pyramid_reg"),
    Value(R::kAnr, Blocks_ANR, 42, Type_s16_6, 16, "transform[0].color_reg_w_GR"),
    Value(R::kAnr, Blocks_ANR, 43, Type_s16_6, 16, "transform[0].color_reg_w_R"),
    Value(R::kAnr, Blocks_ANR, 44, Type_s16_6, 16, "transform[0].color_reg_w_B"),
    Value(R::kAnr, Blocks_ANR, 45, Type_s16_6, 16, "transform[0].color_reg_w_GB"),
    Value(R::kAnr, Blocks_ANR, 46, Type_s16_6, 16, "transform[1].color_reg_w_GR"),
    Value(R::kAnr, Blocks_ANR, 47, Type_s16_6, 16, "transform[1].color_reg_w_R"),
    Value(R::kAnr, Blocks_ANR, 48, Type_s16_6, 16, "transform[1].color_reg_w_B"),
    Value(R::kAnr, Blocks_ANR, 49, Type_s16_6, 16, "transform[1].color_reg_w_GB"),
    Value(R::kAnr, Blocks_ANR, 50, Type_s16_6, 16, "transform[2].color_reg_w_GR"),
    Value(R::kAnr, Blocks_ANR, 51, Type_s16_6, 16, "transform[2].color_reg_w_R"),
    Value(R::kAnr, Blocks_ANR, 52, Type_s16_6, 16, "transform[2].color_reg_w_B"),
    Value(R::kAnr, Blocks_ANR, 53, Type_s16_6, 16, "transform[2].color_reg_w_GB"),
    // Demosaic.
    Value(R::kDm, Blocks_DM, 0, Type_u8, 1, "tuned_0"),
    Value(R::kDm, Blocks_DM, 1, Type_u8, 1, "tuned_1"),
    Value(R::kDm, Blocks_DM, 2, Type_u8, 1, "tuned_2"),
    Value(R::kDm, Blocks_DM, 3, Type_u8, 1, "tuned_3"),
    Value(R::kDm, Blocks_DM, 4, Type_u8, 1, "tuned_4"),
    Value(R::kDm, Blocks_DM, 5, Type_u8, 1, "tuned_5"),
    Value(R::kDm, Blocks_DM, 6, Type_u8, 1, "tuned_6"),
    // Colour-space conversion and chroma down-scaling.
    Value(R::kCsc, Blocks_CSC, 0, Type_s16_6, 9, "csc.matrix"),
    Value(R::kCsc, Blocks_CSC, 1, Type_s16_6, 3, "csc.offsets"),
    Value(R::kCsc, Blocks_CSC, 2, Type_u8, 8, "cds.coeffs"),
    Value(R::kCsc, Blocks_CSC, 3, Type_u8, 1, "cds.norm_shift"),
    // AE statistics: the luma coefficients of the colour-space record (its first three values).
    Value(R::kAe, Blocks_CSC, 0, Type_s16_6, 16, "conversion_matrix[3]"),
    // Y edge enhancement and noise reduction (the B0 form of the YUV-P1 group).
    YeeNr(0, Type_u8),
    YeeNr(1, Type_u8),
    YeeNr(2, Type_u8),
    YeeNr(3, Type_u8),
    YeeNr(4, Type_u16_7),
    YeeNr(5, Type_u16_7),
    YeeNr(6, Type_u16_7),
    YeeNr(7, Type_u16_7),
    YeeNr(8, Type_u8),
    YeeNr(9, Type_u8),
    YeeNr(10, Type_u8),
    YeeNr(11, Type_u8),
    YeeNr(12, Type_u8),
    YeeNr(13, Type_u8),
    YeeNr(14, Type_u8),
    YeeNr(15, Type_u8),
    YeeNr(16, Type_u8),
    YeeNr(18, Type_u16_7),
    YeeNr(19, Type_u8),
    YeeNr(20, Type_u8),
    YeeNr(21, Type_u8),
    YeeNr(22, Type_u8),
    YeeNr(23, Type_u8),
    YeeNr(24, Type_u8),
    YeeNr(25, Type_u16_7),
    YeeNr(26, Type_u16_7),
    YeeNr(27, Type_u16_7),
    YeeNr(28, Type_u16_7),
    // Chroma noise reduction.
    Value(R::kChNr, Blocks_CHNR, 0, Type_u16_7, 1, "tuned_0"),
    Value(R::kChNr, Blocks_CHNR, 1, Type_u16_7, 1, "tuned_1"),
    Value(R::kChNr, Blocks_CHNR, 2, Type_u8, 1, "tuned_2"),
    Value(R::kChNr, Blocks_CHNR, 3, Type_u8, 1, "tuned_3"),
    Value(R::kChNr, Blocks_CHNR, 4, Type_u8, 1, "tuned_4"),
    Value(R::kChNr, Blocks_CHNR, 5, Type_u8, 1, "tuned_5"),
    Value(R::kChNr, Blocks_CHNR, 6, Type_u8, 1, "tuned_6"),
    Value(R::kChNr, Blocks_CHNR, 7, Type_u8, 1, "tuned_7"),
    Value(R::kChNr, Blocks_CHNR, 8, Type_u8, 1, "fir_centre"),
    Value(R::kChNr, Blocks_CHNR, 9, Type_u8, 1, "fir_tap1"),
    Value(R::kChNr, Blocks_CHNR, 10, Type_u16_7, 1, "tuned_10"),
    // XNR3 noise reduction: parameter 10 (the level) is read only when parameter 9 is.
    Value(R::kXnr3, Blocks_XNR3, 0, Type_u16_7, 1, "tuned_0"),
    Value(R::kXnr3, Blocks_XNR3, 1, Type_u16_7, 1, "tuned_1"),
    Value(R::kXnr3, Blocks_XNR3, 2, Type_u16_7, 1, "tuned_2"),
    Value(R::kXnr3, Blocks_XNR3, 3, Type_u16_7, 1, "tuned_3"),
    Value(R::kXnr3, Blocks_XNR3, 4, Type_u16_7, 1, "tuned_4"),
    Value(R::kXnr3, Blocks_XNR3, 5, Type_u16_7, 1, "tuned_5"),
    Value(R::kXnr3, Blocks_XNR3, 6, Type_u16_7, 1, "tuned_6"),
    Value(R::kXnr3, Blocks_XNR3, 7, Type_u16_7, 1, "tuned_7"),
    Value(R::kXnr3, Blocks_XNR3, 8, Type_u16_7, 1, "tuned_8"),
    Value(R::kXnr3, Blocks_XNR3, 9, Type_u16_7, 1, "tuned_9"),
    Value(R::kXnr3, Blocks_XNR3, 10, Type_u16_7, 1, "denoise_level"),
    // Total colour correction: the blend is read only with the matrices, the matrices only with the gains.
    Value(R::kTcc, Blocks_TCC, 1, Type_s16_6, 64, "macc_table"),
    Value(R::kTcc, Blocks_TCC, 2, Type_u16_7, 258, "gain_pcwl"),
    Value(R::kTcc, Blocks_TCC, 3, Type_s8, 1, "blend"),
    // Temporal noise reduction.
    Value(R::kTnr3, Blocks_TNR3, 0, Type_u32_0, 1, "tuned_0"),
    Value(R::kTnr3, Blocks_TNR3, 1, Type_u32_0, 1, "tuned_1"),
    Value(R::kTnr3, Blocks_TNR3, 2, Type_u32_0, 1, "tuned_2"),
    Value(R::kTnr3, Blocks_TNR3, 3, Type_u32_0, 1, "tuned_3"),
    Value(R::kTnr3, Blocks_TNR3, 4, Type_u32_0, 1, "tuned_4"),
    Value(R::kTnr3, Blocks_TNR3, 5, Type_u32_0, 1, "tuned_5"),
    Value(R::kTnr3, Blocks_TNR3, 6, Type_u32_0, 1, "sigma_y[0]"),
    Value(R::kTnr3, Blocks_TNR3, 7, Type_u32_0, 1, "sigma_u[0]"),
    Value(R::kTnr3, Blocks_TNR3, 8, Type_u32_0, 1, "sigma_v[0]"),
    Value(R::kTnr3, Blocks_TNR3, 9, Type_u32_0, 1, "knee_y[0]"),
    Value(R::kTnr3, Blocks_TNR3, 10, Type_u32_0, 1, "sigma_y[1]"),
    Value(R::kTnr3, Blocks_TNR3, 11, Type_u32_0, 1, "sigma_u[1]"),
    Value(R::kTnr3, Blocks_TNR3, 12, Type_u32_0, 1, "sigma_v[1]"),
    Value(R::kTnr3, Blocks_TNR3, 13, Type_u32_0, 1, "knee_y[1]"),
    Value(R::kTnr3, Blocks_TNR3, 14, Type_u32_0, 1, "sigma_y[2]"),
    Value(R::kTnr3, Blocks_TNR3, 15, Type_u32_0, 1, "sigma_u[2]"),
    Value(R::kTnr3, Blocks_TNR3, 16, Type_u32_0, 1, "sigma_v[2]"),
    Value(R::kTnr3, Blocks_TNR3, 17, Type_u32_0, 1, "sigma_y[3]"),
    Value(R::kTnr3, Blocks_TNR3, 18, Type_u32_0, 1, "sigma_u[3]"),
    Value(R::kTnr3, Blocks_TNR3, 19, Type_u32_0, 1, "sigma_v[3]"),
    // AWB filter-response statistics.
    Value(R::kAwbFr, Blocks_AWB_FR, 6, Type_u8, 6, "coeffs"),
    Value(R::kAwbFr, Blocks_AWB_FR, 7, Type_u32_0, 1, "filter_param"),
    // Image enhancement filter (the C0 form of the YUV-P1 group): nine configuration units, three parameters
    // each
    // (breakpoints, slopes, intercepts), then the scalars (59 and 60 are not read).
    Unit(TunedRole::kUnitX, 0, 2, "cfg_units.cu1.x"),
    Unit(TunedRole::kUnitSlopes, 1, 2, "cfg_units.cu1.a"),
    Unit(TunedRole::kUnitIntercepts, 2, 2, "cfg_units.cu1.b"),
    Unit(TunedRole::kUnitX, 3, 6, "cfg_units.cu_ed.x"),
    Unit(TunedRole::kUnitSlopes, 4, 6, "cfg_units.cu_ed.a"),
    Unit(TunedRole::kUnitIntercepts, 5, 6, "cfg_units.cu_ed.b"),
    Unit(TunedRole::kUnitX, 6, 2, "cfg_units.cu3.x"),
    Unit(TunedRole::kUnitSlopes, 7, 2, "cfg_units.cu3.a"),
    Unit(TunedRole::kUnitIntercepts, 8, 2, "cfg_units.cu3.b"),
    Unit(TunedRole::kUnitX, 9, 2, "cfg_units.cu5.x"),
    Unit(TunedRole::kUnitSlopes, 10, 2, "cfg_units.cu5.a"),
    Unit(TunedRole::kUnitIntercepts, 11, 2, "cfg_units.cu5.b"),
    Unit(TunedRole::kUnitX, 12, 4, "cfg_units.cu6.x"),
    Unit(TunedRole::kUnitSlopes, 13, 4, "cfg_units.cu6.a"),
    Unit(TunedRole::kUnitIntercepts, 14, 4, "cfg_units.cu6.b"),
    Unit(TunedRole::kUnitX, 15, 2, "cfg_units.cu7.x"),
    Unit(TunedRole::kUnitSlopes, 16, 2, "cfg_units.cu7.a"),
    Unit(TunedRole::kUnitIntercepts, 17, 2, "cfg_units.cu7.b"),
    Unit(TunedRole::kUnitX, 18, 4, "cfg_units.cu_unsharp.x"),
    Unit(TunedRole::kUnitSlopes, 19, 4, "cfg_units.cu_unsharp.a"),
    Unit(TunedRole::kUnitIntercepts, 20, 4, "cfg_units.cu_unsharp.b"),
    Unit(TunedRole::kUnitX, 21, 6, "cfg_units.cu_radial.x"),
    Unit(TunedRole::kUnitSlopes, 22, 6, "cfg_units.cu_radial.a"),
    Unit(TunedRole::kUnitIntercepts, 23, 6, "cfg_units.cu_radial.b"),
    Unit(TunedRole::kUnitX, 24, 2, "cfg_units.cu_vssnlm.x"),
    Unit(TunedRole::kUnitSlopes, 25, 2, "cfg_units.cu_vssnlm.a"),
    Unit(TunedRole::kUnitIntercepts, 26, 2, "cfg_units.cu_vssnlm.b"),
    Scalar(27, Type_u8, "tuned_27"),
    Scalar(28, Type_u16_7, "tuned_28"),
    Scalar(29, Type_u16_7, "tuned_29"),
    Scalar(30, Type_u16_7, "tuned_30"),
    Scalar(31, Type_u16_7, "tuned_31"),
    Scalar(32, Type_u8, "tuned_32"),
    Scalar(33, Type_u8, "tuned_33"),
    Scalar(34, Type_u8, "tuned_34"),
    Scalar(35, Type_u8, "tuned_35"),
    Scalar(36, Type_u8, "tuned_36"),
    Scalar(37, Type_u8, "tuned_37"),
    Scalar(38, Type_u16_7, "tuned_38"),
    Recomputed(Scalar(39, Type_u16_7, "tuned_39"), "the other unsharp weights (40 to 44)"),
    Scalar(40, Type_u16_7, "tuned_40"),
    Scalar(41, Type_u16_7, "tuned_41"),
    Scalar(42, Type_u16_7, "tuned_42"),
    Scalar(43, Type_u16_7, "tuned_43"),
    Scalar(44, Type_u16_7, "tuned_44"),
    Scalar(45, Type_u8, "tuned_45"),
    Scalar(46, Type_u8, "tuned_46"),
    Scalar(47, Type_u8, "tuned_47"),
    Scalar(48, Type_u8, "tuned_48"),
    Scalar(49, Type_u8, "tuned_49"),
    Scalar(50, Type_u8, "tuned_50"),
    Scalar(51, Type_u8, "tuned_51"),
    Scalar(52, Type_u8, "tuned_52"),
    Scalar(53, Type_u8, "tuned_53"),
    Scalar(54, Type_u8, "tuned_54"),
    Radial(55, Type_s16_6, "center_x"),
    Radial(56, Type_s16_6, "center_y"),
    Radial(57, Type_u32_0, "center_x_sqr"),
    Radial(58, Type_u32_0, "center_y_sqr"),
    Radial(61, Type_u8, "radial_shift"),
    Radial(62, Type_u8, "radial_gain"),
    Scalar(63, Type_u8, "tuned_63"),
    Scalar(64, Type_u8, "tuned_64"),
    Scalar(65, Type_u8, "tuned_65"),
    Scalar(66, Type_u8, "tuned_66"),
    Scalar(67, Type_u16_7, "tuned_67"),
    Scalar(68, Type_u16_7, "tuned_68"),
    Scalar(69, Type_u8, "tuned_69"),
    Scalar(70, Type_u8, "tuned_70"),
    Scalar(71, Type_u8, "tuned_71"),
    Scalar(72, Type_u8, "tuned_72"),
    Scalar(73, Type_u8, "tuned_73"),
    // Video HDR (libVelmoZelVek, pipe version 2); 4 to 7 are fixed-point values turned into floats.
    Hdr(0, "tuned_0"),
    Hdr(1, "tuned_1"),
    Hdr(2, "tuned_2"),
    Hdr(3, "tuned_3"),
    Hdr(4, "tuned_4"),
    Hdr(5, "tuned_5"),
    Hdr(6, "tuned_6"),
    Hdr(7, "tuned_7"),
    Hdr(8, "tuned_8"),
    Hdr(9, "tuned_9"),
};

constexpr size_t kTableSize = sizeof(kTable) / sizeof(kTable[0]);
constexpr size_t kReaders = static_cast<size_t>(TunedReader::kVhdr) + 1;

constexpr bool Before(const TunedParamSpec& a, const TunedParamSpec& b) {
    return a.reader != b.reader ? a.reader < b.reader : a.param_id < b.param_id;
}

constexpr bool IsOrdered() {
    for (size_t i = 1; i < kTableSize; ++i) {
        if (!Before(kTable[i - 1], kTable[i])) return false;
    }
    return true;
}
static_assert(IsOrdered(), "the table is ordered by reader and parameter id, without repeats");

// Row of each reader's parameter id, for ids below kIndexedIds (every id the table lists); -1 for none.
constexpr int32_t kIndexedIds = 128;
struct ReadIndex {
    int16_t row[kReaders][kIndexedIds];
};
constexpr ReadIndex MakeReadIndex() {
    ReadIndex index{};
    for (size_t r = 0; r < kReaders; ++r)
        for (int32_t id = 0; id < kIndexedIds; ++id) index.row[r][id] = -1;
    for (size_t i = 0; i < kTableSize; ++i)
        index.row[static_cast<size_t>(kTable[i].reader)][kTable[i].param_id] = static_cast<int16_t>(i);
    return index;
}
constexpr bool IdsAreIndexed() {
    for (size_t i = 0; i < kTableSize; ++i)
        if (kTable[i].param_id < 0 || kTable[i].param_id >= kIndexedIds) return false;
    return true;
}
static_assert(IdsAreIndexed(), "every parameter id of the table is below kIndexedIds");
constexpr ReadIndex kReadIndex = MakeReadIndex();

const char* const kReaderNames[kReaders] = {"dpc", "lin",  "awb",    "af",    "bnr",  "anr",
                                            "dm",  "csc",  "ae",     "yeenr", "chnr", "xnr3",
                                            "tcc", "tnr3", "awb_fr", "iefd",  "vhdr"};

}  // namespace

const TunedParamSpec* TunedParams(size_t& count) {
    count = kTableSize;
    return kTable;
}

const TunedParamSpec* FindTunedParam(TunedReader reader, int32_t param_id) {
    const size_t r = static_cast<size_t>(reader);
    if (r >= kReaders || param_id < 0 || param_id >= kIndexedIds) return nullptr;
    const int16_t row = kReadIndex.row[r][param_id];
    return row < 0 ? nullptr : kTable + row;
}

const char* TunedReaderName(TunedReader reader) {
    const size_t r = static_cast<size_t>(reader);
    return r < kReaders ? kReaderNames[r] : "?";
}

int32_t TunedDestinationElements(const TunedParamSpec& spec) {
    const bool slopes = spec.role == TunedRole::kUnitSlopes || spec.role == TunedRole::kUnitIntercepts;
    return slopes ? spec.elements - 1 : spec.elements;
}

size_t TunedDestinationBytes(const TunedParamSpec& spec) {
    return static_cast<size_t>(TunedDestinationElements(spec)) *
           static_cast<size_t>(InterpolateStoreWidth(spec.type));
}

TunedParamSpec TunedRead(TunedReader reader, int32_t param_id, size_t dest_bytes) {
    const TunedParamSpec* spec = FindTunedParam(reader, param_id);
    assert(spec != nullptr && "a kernel reads a parameter the table of tuned reads does not list");
    assert((spec == nullptr || TunedDestinationBytes(*spec) == dest_bytes) &&
           "a kernel reads into a destination of another size than the table of tuned reads gives");
    if (spec != nullptr) return *spec;
    return Value(reader, Blocks_DPC, param_id, Type_u32_0, static_cast<int32_t>(dest_bytes / 4), "?");
}

const char* TunedBlockName(int32_t block) {
    for (const TunedParamSpec& row : kTable) {
        if (row.block == block) return TunedReaderName(row.reader);
    }
    return nullptr;
}
