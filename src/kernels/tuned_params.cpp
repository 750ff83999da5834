// SPDX-License-Identifier: Apache-2.0
#include "kernels/tuned_params.h"

#include <cassert>

#include "interp/interp_machine.h"
#include "kernels/kernel_table.h"

namespace {

using R = TunedReader;

// A row of `reader`; the block it reads and the pipes that run it are those of its kernel.
constexpr TunedParamSpec Read(TunedReader reader, int32_t id, Type type, int32_t elements, TunedRole role,
                              const char* field) {
    // The lookup has to work at compile time, because kTable is a constexpr array whose rows are
    // all built through this function.
    const TunedKernel& kernel = TunedKernelOf(reader);
    // The initialisers follow the member order of TunedParamSpec, so a member added or moved there
    // needs the same change here. The last one, recomputed_from, starts as null and is filled in
    // only by Recomputed.
    return TunedParamSpec{reader, kernel.block, id, type, elements, role, kernel.pipes, field, nullptr};
}
// With the kValue role, `elements` is the exact number of elements in the destination;
// TunedDestinationElements takes nothing off it.
constexpr TunedParamSpec Value(TunedReader reader, int32_t id, Type type, int32_t elements,
                               const char* field) {
    return Read(reader, id, type, elements, TunedRole::kValue, field);
}
// Rows of this reader hold one element each, so only the id and the type differ between them.
constexpr TunedParamSpec YeeNr(int32_t id, Type type) {
    // The field names follow the parameter ids.
    constexpr const char* kFields[] = {"tuned_0",  "tuned_1",  "tuned_2",  "tuned_3",  "tuned_4",  "tuned_5",
                                       "tuned_6",  "tuned_7",  "tuned_8",  "tuned_9",  "tuned_10", "tuned_11",
                                       "tuned_12", "tuned_13", "tuned_14", "tuned_15", "tuned_16", "tuned_17",
                                       "tuned_18", "tuned_19", "tuned_20", "tuned_21", "tuned_22", "tuned_23",
                                       "tuned_24", "tuned_25", "tuned_26", "tuned_27", "tuned_28"};
    // The id is used directly as the index, so the name list keeps an entry for id 17 although no
    // row uses it; dropping it would shift every later name by one. An id above 28 reads past the
    // array, which stops the build when the table is evaluated, so a new id needs its name added
    // first.
    return Value(R::kYeeNr, id, type, 1, kFields[id]);
}
// A part of a configuration unit of the image enhancement filter; `points` is the unit's breakpoint count.
constexpr TunedParamSpec Unit(TunedRole role, int32_t id, int32_t points, const char* field) {
    // All three parts of a unit are given the same `points`, also the slopes and intercepts that
    // hold one element fewer. The subtraction is left to TunedDestinationElements: cu_ed is listed
    // with 6 three times and gets 6 breakpoints, 5 slopes and 5 intercepts.
    return Read(R::kIefd, id, Type_s16_6, points, role, field);
}
constexpr TunedParamSpec Scalar(int32_t id, Type type, const char* field) {
    return Value(R::kIefd, id, type, 1, field);
}
// A read whose field the kernel recomputes from `from` afterwards.
constexpr TunedParamSpec Recomputed(TunedParamSpec spec, const char* from) {
    // The spec is a copy, so the row keeps its id, type and size and is still read and checked
    // like the others; only the mark is added. The text is stored as a pointer, so it must be a
    // string literal or something else that lives as long as the table.
    spec.recomputed_from = from;
    return spec;
}
// A scalar of the image enhancement filter that the block recomputes from the output resolution.
constexpr TunedParamSpec Radial(int32_t id, Type type, const char* field) {
    // Built on Scalar, so these rows differ from the plain scalars only in the recomputed_from
    // mark.
    return Recomputed(Scalar(id, type, field), "the output resolution");
}
// Every row of this reader is a single Type_s16_6 value, including those turned into floats later;
// the type here is the one the parameter is evaluated as, not the one it ends up in.
constexpr TunedParamSpec Hdr(int32_t id, const char* field) {
    return Value(R::kVhdr, id, Type_s16_6, 1, field);
}

// Every read of every kernel, by reader (in TunedReader order) and parameter id.
constexpr TunedParamSpec kTable[] = {
    // Defect pixel correction: the gradient threshold.
    Value(R::kDpc, 0, Type_u32_0, 1, "dpc_grad_threshold"),
    // Linearisation: one 65-entry curve per colour channel.
    Value(R::kLin, 0, Type_u16_7, 65, "curve_lut_GR"),
    Value(R::kLin, 1, Type_u16_7, 65, "curve_lut_R"),
    Value(R::kLin, 2, Type_u16_7, 65, "curve_lut_B"),
    Value(R::kLin, 3, Type_u16_7, 65, "curve_lut_GB"),
    // AWB statistics.
    Value(R::kAwb, 0, Type_u16_7, 1, "threshold_0"),
    Value(R::kAwb, 1, Type_u16_7, 1, "threshold_1"),
    Value(R::kAwb, 2, Type_u16_7, 1, "threshold_2"),
    Value(R::kAwb, 3, Type_u16_7, 1, "threshold_3"),
    Value(R::kAwb, 4, Type_u8, 1, "mode"),
    // AF statistics.
    Value(R::kAf, 0, Type_u8, 1, "control_0"),
    Value(R::kAf, 1, Type_u8, 1, "control_1"),
    Value(R::kAf, 2, Type_u8, 1, "control_2"),
    Value(R::kAf, 3, Type_u8, 1, "control_3"),
    Value(R::kAf, 10, Type_u8, 12, "filter1_coeffs"),
    Value(R::kAf, 11, Type_u32_0, 1, "filter1_param"),
    Value(R::kAf, 12, Type_u8, 12, "filter2_coeffs"),
    Value(R::kAf, 13, Type_u32_0, 1, "filter2_param"),
    // Bayer noise reduction.
    Value(R::kBnr, 0, Type_u16_7, 1, "tuned_0"),
    Value(R::kBnr, 1, Type_u8, 1, "tuned_1"),
    Value(R::kBnr, 2, Type_u8, 1, "tuned_2"),
    Value(R::kBnr, 4, Type_u8, 1, "tuned_4"),
    Value(R::kBnr, 5, Type_u8, 1, "tuned_5"),
    Value(R::kBnr, 6, Type_u32_0, 1, "tuned_6"),
    Value(R::kBnr, 7, Type_u32_0, 1, "tuned_7"),
    Value(R::kBnr, 8, Type_u32_0, 1, "tuned_8"),
    Value(R::kBnr, 9, Type_u8, 1, "blend_w0"),
    Value(R::kBnr, 10, Type_u8, 1, "blend_w1"),
    Value(R::kBnr, 12, Type_s16_6, 1, "tuned_12"),
    Value(R::kBnr, 13, Type_u8, 1, "tuned_13"),
    Value(R::kBnr, 14, Type_u8, 1, "tuned_14"),
    Value(R::kBnr, 15, Type_u8, 1, "tuned_15"),
    Value(R::kBnr, 16, Type_u32_0, 1, "tuned_16"),
    Value(R::kBnr, 17, Type_u32_0, 1, "tuned_17"),
    Value(R::kBnr, 18, Type_u32_0, 1, "tuned_18"),
    Value(R::kBnr, 19, Type_u32_0, 1, "tuned_19"),
    Value(R::kBnr, 20, Type_u32_0, 1, "tuned_20"),
    Value(R::kBnr, 21, Type_u32_0, 1, "tuned_21"),
    Value(R::kBnr, 22, Type_u32_0, 1, "tuned_22"),
    Value(R::kBnr, 23, Type_u32_0, 1, "tuned_23"),
    Value(R::kBnr, 24, Type_u8, 1, "tuned_24"),
    Value(R::kBnr, 25, Type_u8, 1, "tuned_25"),
    Value(R::kBnr, 26, Type_u8, 1, "tuned_26"),
    Value(R::kBnr, 27, Type_u8, 1, "tuned_27"),
    // Advanced noise reduction.
    Value(R::kAnr, 0, Type_s16_6, 1, "tuned_0"),
    Value(R::kAnr, 1, Type_s16_6, 1, "transform[0].plane_param[0]"),
    Value(R::kAnr, 2, Type_s16_6, 1, "transform[0].plane_param[1]"),
    Value(R::kAnr, 3, Type_s16_6, 1, "transform[0].plane_param[2]"),
    Value(R::kAnr, 4, Type_s16_6, 1, "transform[0].plane_param[3]"),
    Value(R::kAnr, 5, Type_s16_6, 1, "transform[0].plane_param[4]"),
    Value(R::kAnr, 6, Type_s16_6, 1, "transform[0].plane_param[5]"),
    Value(R::kAnr, 7, Type_s16_6, 1, "transform[0].plane_param[6]"),
    Value(R::kAnr, 8, Type_s16_6, 1, "transform[0].plane_param[7]"),
    Value(R::kAnr, 9, Type_s16_6, 1, "transform[1].plane_param[0]"),
    Value(R::kAnr, 10, Type_s16_6, 1, "transform[1].plane_param[1]"),
    Value(R::kAnr, 11, Type_s16_6, 1, "transform[1].plane_param[2]"),
    Value(R::kAnr, 12, Type_s16_6, 1, "transform[1].plane_param[3]"),
    Value(R::kAnr, 13, Type_s16_6, 1, "transform[1].plane_param[4]"),
    Value(R::kAnr, 14, Type_s16_6, 1, "transform[1].plane_param[5]"),
    Value(R::kAnr, 15, Type_s16_6, 1, "transform[1].plane_param[6]"),
    Value(R::kAnr, 16, Type_s16_6, 1, "transform[1].plane_param[7]"),
    Value(R::kAnr, 17, Type_s16_6, 1, "transform[2].plane_param[0]"),
    Value(R::kAnr, 18, Type_s16_6, 1, "transform[2].plane_param[1]"),
    Value(R::kAnr, 19, Type_s16_6, 1, "transform[2].plane_param[2]"),
    Value(R::kAnr, 20, Type_s16_6, 1, "transform[2].plane_param[3]"),
    Value(R::kAnr, 21, Type_s16_6, 1, "transform[2].plane_param[4]"),
    Value(R::kAnr, 22, Type_s16_6, 1, "transform[2].plane_param[5]"),
    Value(R::kAnr, 23, Type_s16_6, 1, "transform[2].plane_param[6]"),
    Value(R::kAnr, 24, Type_s16_6, 1, "transform[2].plane_param[7]"),
    Value(R::kAnr, 25, Type_s16_6, 1, "transform[0].beta[0]"),
    Value(R::kAnr, 26, Type_s16_6, 1, "transform[0].beta[1]"),
    Value(R::kAnr, 27, Type_s16_6, 1, "transform[0].beta[2]"),
    Value(R::kAnr, 28, Type_s16_6, 1, "transform[0].beta[3]"),
    Value(R::kAnr, 29, Type_s16_6, 1, "transform[1].beta[0]"),
    Value(R::kAnr, 30, Type_s16_6, 1, "transform[1].beta[1]"),
    Value(R::kAnr, 31, Type_s16_6, 1, "transform[1].beta[2]"),
    Value(R::kAnr, 32, Type_s16_6, 1, "transform[1].beta[3]"),
    Value(R::kAnr, 33, Type_s16_6, 1, "transform[2].beta[0]"),
    Value(R::kAnr, 34, Type_s16_6, 1, "transform[2].beta[1]"),
    Value(R::kAnr, 35, Type_s16_6, 1, "transform[2].beta[2]"),
    Value(R::kAnr, 36, Type_s16_6, 1, "transform[2].beta[3]"),
    Value(R::kAnr, 38, Type_s16_6, 1, "beta_scale"),
    Value(R::kAnr, 41, Type_s16_6, 64, "pyramid_reg"),
    Value(R::kAnr, 42, Type_s16_6, 16, "transform[0].color_reg_w_GR"),
    Value(R::kAnr, 43, Type_s16_6, 16, "transform[0].color_reg_w_R"),
    Value(R::kAnr, 44, Type_s16_6, 16, "transform[0].color_reg_w_B"),
    Value(R::kAnr, 45, Type_s16_6, 16, "transform[0].color_reg_w_GB"),
    Value(R::kAnr, 46, Type_s16_6, 16, "transform[1].color_reg_w_GR"),
    Value(R::kAnr, 47, Type_s16_6, 16, "transform[1].color_reg_w_R"),
    Value(R::kAnr, 48, Type_s16_6, 16, "transform[1].color_reg_w_B"),
    Value(R::kAnr, 49, Type_s16_6, 16, "transform[1].color_reg_w_GB"),
    Value(R::kAnr, 50, Type_s16_6, 16, "transform[2].color_reg_w_GR"),
    Value(R::kAnr, 51, Type_s16_6, 16, "transform[2].color_reg_w_R"),
    Value(R::kAnr, 52, Type_s16_6, 16, "transform[2].color_reg_w_B"),
    Value(R::kAnr, 53, Type_s16_6, 16, "transform[2].color_reg_w_GB"),
    // Demosaic.
    Value(R::kDm, 0, Type_u8, 1, "tuned_0"),
    Value(R::kDm, 1, Type_u8, 1, "tuned_1"),
    Value(R::kDm, 2, Type_u8, 1, "tuned_2"),
    Value(R::kDm, 3, Type_u8, 1, "tuned_3"),
    Value(R::kDm, 4, Type_u8, 1, "tuned_4"),
    Value(R::kDm, 5, Type_u8, 1, "tuned_5"),
    Value(R::kDm, 6, Type_u8, 1, "tuned_6"),
    // Colour-space conversion and chroma down-scaling.
    Value(R::kCsc, 0, Type_s16_6, 9, "csc.matrix"),
    Value(R::kCsc, 1, Type_s16_6, 3, "csc.offsets"),
    Value(R::kCsc, 2, Type_u8, 8, "cds.coeffs"),
    Value(R::kCsc, 3, Type_u8, 1, "cds.norm_shift"),
    // AE statistics: the luma coefficients of the colour-space record (its first three values).
    Value(R::kAe, 0, Type_s16_6, 16, "conversion_matrix[3]"),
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
    Value(R::kChNr, 0, Type_u16_7, 1, "tuned_0"),
    Value(R::kChNr, 1, Type_u16_7, 1, "tuned_1"),
    Value(R::kChNr, 2, Type_u8, 1, "tuned_2"),
    Value(R::kChNr, 3, Type_u8, 1, "tuned_3"),
    Value(R::kChNr, 4, Type_u8, 1, "tuned_4"),
    Value(R::kChNr, 5, Type_u8, 1, "tuned_5"),
    Value(R::kChNr, 6, Type_u8, 1, "tuned_6"),
    Value(R::kChNr, 7, Type_u8, 1, "tuned_7"),
    Value(R::kChNr, 8, Type_u8, 1, "fir_centre"),
    Value(R::kChNr, 9, Type_u8, 1, "fir_tap1"),
    Value(R::kChNr, 10, Type_u16_7, 1, "tuned_10"),
    // XNR3 noise reduction: parameter 10 (the level) is read only when parameter 9 is.
    Value(R::kXnr3, 0, Type_u16_7, 1, "tuned_0"),
    Value(R::kXnr3, 1, Type_u16_7, 1, "tuned_1"),
    Value(R::kXnr3, 2, Type_u16_7, 1, "tuned_2"),
    Value(R::kXnr3, 3, Type_u16_7, 1, "tuned_3"),
    Value(R::kXnr3, 4, Type_u16_7, 1, "tuned_4"),
    Value(R::kXnr3, 5, Type_u16_7, 1, "tuned_5"),
    Value(R::kXnr3, 6, Type_u16_7, 1, "tuned_6"),
    Value(R::kXnr3, 7, Type_u16_7, 1, "tuned_7"),
    Value(R::kXnr3, 8, Type_u16_7, 1, "tuned_8"),
    Value(R::kXnr3, 9, Type_u16_7, 1, "tuned_9"),
    Value(R::kXnr3, 10, Type_u16_7, 1, "denoise_level"),
    // Total colour correction: the blend is read only with the matrices, the matrices only with the gains.
    Value(R::kTcc, 1, Type_s16_6, 64, "macc_table"),
    Value(R::kTcc, 2, Type_u16_7, 258, "gain_pcwl"),
    Value(R::kTcc, 3, Type_s8, 1, "blend"),
    // Temporal noise reduction.
    Value(R::kTnr3, 0, Type_u32_0, 1, "tuned_0"),
    Value(R::kTnr3, 1, Type_u32_0, 1, "tuned_1"),
    Value(R::kTnr3, 2, Type_u32_0, 1, "tuned_2"),
    Value(R::kTnr3, 3, Type_u32_0, 1, "tuned_3"),
    Value(R::kTnr3, 4, Type_u32_0, 1, "tuned_4"),
    Value(R::kTnr3, 5, Type_u32_0, 1, "tuned_5"),
    Value(R::kTnr3, 6, Type_u32_0, 1, "sigma_y[0]"),
    Value(R::kTnr3, 7, Type_u32_0, 1, "sigma_u[0]"),
    Value(R::kTnr3, 8, Type_u32_0, 1, "sigma_v[0]"),
    Value(R::kTnr3, 9, Type_u32_0, 1, "knee_y[0]"),
    Value(R::kTnr3, 10, Type_u32_0, 1, "sigma_y[1]"),
    Value(R::kTnr3, 11, Type_u32_0, 1, "sigma_u[1]"),
    Value(R::kTnr3, 12, Type_u32_0, 1, "sigma_v[1]"),
    Value(R::kTnr3, 13, Type_u32_0, 1, "knee_y[1]"),
    Value(R::kTnr3, 14, Type_u32_0, 1, "sigma_y[2]"),
    Value(R::kTnr3, 15, Type_u32_0, 1, "sigma_u[2]"),
    Value(R::kTnr3, 16, Type_u32_0, 1, "sigma_v[2]"),
    Value(R::kTnr3, 17, Type_u32_0, 1, "sigma_y[3]"),
    Value(R::kTnr3, 18, Type_u32_0, 1, "sigma_u[3]"),
    Value(R::kTnr3, 19, Type_u32_0, 1, "sigma_v[3]"),
    // AWB filter-response statistics.
    Value(R::kAwbFr, 6, Type_u8, 6, "coeffs"),
    Value(R::kAwbFr, 7, Type_u32_0, 1, "filter_param"),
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

// Taken from the array itself, so a new row is picked up by the checks, both lookup tables and
// TunedParams without another edit.
constexpr size_t kTableSize = sizeof(kTable) / sizeof(kTable[0]);
// Reader values serve as the first index of the lookup tables, so this count has to be greater
// than the largest TunedReader value used in kTable.
constexpr size_t kReaders = kTunedKernelCount;

// Strict order by reader, then by id within a reader. For example (kBnr, 27) comes before (kAnr,
// 0), because kBnr is declared earlier in the enum. Two rows with the same reader and id are not
// before each other in either direction, which is how IsOrdered catches repeats.
constexpr bool Before(const TunedParamSpec& a, const TunedParamSpec& b) {
    return a.reader != b.reader ? a.reader < b.reader : a.param_id < b.param_id;
}

constexpr bool IsOrdered() {
    // Comparing neighbours is enough, since the order is transitive. The loop starts at 1 so that
    // i - 1 is a valid row.
    for (size_t i = 1; i < kTableSize; ++i) {
        if (!Before(kTable[i - 1], kTable[i])) return false;
    }
    return true;
}
// A row in the wrong place or listed twice stops the build. Without this check a repeated id would
// go unnoticed: MakeReadIndex would keep the later row and FindTunedParam could never return the
// earlier one.
static_assert(IsOrdered(), "the table is ordered by reader and parameter id, without repeats");

// Row of each reader's parameter id, for ids below kIndexedIds (every id the table lists); -1 for none.
constexpr int32_t kIndexedIds = 128;
// The array sits in a struct because a function cannot return a bare array. Row numbers are kept
// as int16_t, which leaves room for the -1 marker and limits the table to 32768 rows.
struct ReadIndex {
    int16_t row[kReaders][kIndexedIds];
};
// Turns the ordered list into a direct lookup: first every slot is marked empty, then each row
// writes its own number into the slot of its reader and id.
constexpr ReadIndex MakeReadIndex() {
    ReadIndex index{};
    // The zeros from the initialiser are not enough, because 0 is a real row number (the kDpc
    // threshold). Without this pass every unlisted id would resolve to that row.
    for (size_t r = 0; r < kReaders; ++r)
        for (int32_t id = 0; id < kIndexedIds; ++id) index.row[r][id] = -1;
    // The id is used as an index without a test here; IdsAreIndexed is asserted before kReadIndex
    // is built, so an id out of range is reported with a clear message.
    for (size_t i = 0; i < kTableSize; ++i)
        index.row[static_cast<size_t>(kTable[i].reader)][kTable[i].param_id] = static_cast<int16_t>(i);
    return index;
}
constexpr bool IdsAreIndexed() {
    // The largest id now listed is 73, in the kIefd rows, so there is room up to 127. A larger id
    // needs a larger kIndexedIds, which widens both lookup tables for every reader.
    for (size_t i = 0; i < kTableSize; ++i)
        if (kTable[i].param_id < 0 || kTable[i].param_id >= kIndexedIds) return false;
    return true;
}
static_assert(IdsAreIndexed(), "every parameter id of the table is below kIndexedIds");
// Evaluated at compile time, so lookups need no set-up call and cannot run before the index is
// filled.
constexpr ReadIndex kReadIndex = MakeReadIndex();

// The type of each reader's parameter id (kReadIndex's row's), or Type_u32_0 for none.
struct ReadTypes {
    // One byte per id, narrower than Type may be; TypesFitAByte proves that no listed type is
    // changed by the narrowing.
    int8_t type[kReaders][kIndexedIds];
};
// Walks the slots of kReadIndex rather than the rows of kTable, so that the gaps between ids get a
// type too. It therefore has to come after kReadIndex.
constexpr ReadTypes MakeReadTypes() {
    ReadTypes types{};
    for (size_t r = 0; r < kReaders; ++r)
        for (int32_t id = 0; id < kIndexedIds; ++id) {
            // Either -1 or a valid row number, so the sign alone tells whether kTable may be
            // indexed.
            const int16_t row = kReadIndex.row[r][id];
            // The stand-by type for an empty slot is the one TunedRead gives an unlisted read, so
            // both functions agree on it. For example kBnr has no id 3 and gets Type_u32_0, while
            // its id 12 gets Type_s16_6.
            types.type[r][id] = static_cast<int8_t>(row < 0 ? Type_u32_0 : kTable[row].type);
        }
    return types;
}
constexpr bool TypesFitAByte() {
    // Both ends are tested because the bytes are signed. Type_u32_0, used for empty slots, is
    // covered as well, since several rows of the table have that type.
    for (size_t i = 0; i < kTableSize; ++i)
        if (kTable[i].type < INT8_MIN || kTable[i].type > INT8_MAX) return false;
    return true;
}
// Must hold before kReadTypes is used: a type outside the byte range would come back from
// TunedReadType as a different one.
static_assert(TypesFitAByte(), "every type of the table fits kReadTypes");
constexpr ReadTypes kReadTypes = MakeReadTypes();

// Whether the read index covers `reader` and `param_id` (every read the table lists lies inside).
bool Indexed(TunedReader reader, int32_t param_id) {
    // To be called before either lookup table is indexed. It only says that the slot exists; the
    // slot may still be empty. The reader is tested too, because an enum variable can hold a value
    // beyond the last enumerator.
    return static_cast<size_t>(reader) < kReaders && param_id >= 0 && param_id < kIndexedIds;
}

}  // namespace

// Hands out the static table itself, not a copy: the pointer stays valid for the whole run, and
// the caller must not free it. `count` is only written, so its value on entry does not matter.
const TunedParamSpec* TunedParams(size_t& count) {
    count = kTableSize;
    return kTable;
}

// Takes two array accesses instead of a search. (kLin, 2) finds 3 in the index and returns the
// fourth row, "curve_lut_B"; (kBnr, 3) falls in a gap, finds -1 and returns null.
const TunedParamSpec* FindTunedParam(TunedReader reader, int32_t param_id) {
    // Ids outside the index, negative ones included, are answered here, as no listed row can have
    // them.
    if (!Indexed(reader, param_id)) return nullptr;
    const int16_t row = kReadIndex.row[static_cast<size_t>(reader)][param_id];
    // The result points into kTable, so it can be kept, and its distance from the start of
    // TunedParams is the row number.
    return row < 0 ? nullptr : kTable + row;
}

const char* TunedReaderName(TunedReader reader) {
    const size_t r = static_cast<size_t>(reader);
    // The kernel table is indexed by the reader's value, so its entries must stand in the order of
    // the enum. An unknown reader yields "?" rather than null, so the result can be printed
    // without a test.
    return r < kReaders ? kTunedKernels[r].name : "?";
}

int32_t TunedDestinationElements(const TunedParamSpec& spec) {
    // True for intercepts as well as slopes, despite the name. Both hold one entry for each
    // interval between neighbouring breakpoints, and n breakpoints have n - 1 intervals.
    const bool slopes = spec.role == TunedRole::kUnitSlopes || spec.role == TunedRole::kUnitIntercepts;
    // For kIefd, id 3 (breakpoints) gives 6, while ids 4 and 5 (slopes and intercepts) give 5
    // each.
    return slopes ? spec.elements - 1 : spec.elements;
}

size_t TunedDestinationBytes(const TunedParamSpec& spec) {
    // Uses the reduced count for slopes and intercepts, so the result can be compared directly
    // with the sizeof of the field a kernel fills, as TunedRead does.
    return static_cast<size_t>(TunedDestinationElements(spec)) *
           static_cast<size_t>(InterpolateStoreWidth(spec.type));
}

// Returns the row by value, because the row for an unlisted read is built on the spot and has no
// place in the table. `dest_bytes` does not alter a listed row; it serves the size check and the
// unlisted case.
TunedParamSpec TunedRead(TunedReader reader, int32_t param_id, size_t dest_bytes) {
    const TunedParamSpec* spec = FindTunedParam(reader, param_id);
    assert(spec != nullptr && "a kernel reads a parameter the table of tuned reads does not list");
    // The null test keeps this check from dereferencing a missing row. A mismatch means that the
    // record field and the type or element count in kTable no longer agree, so a change to one
    // needs a change to the other.
    assert((spec == nullptr || TunedDestinationBytes(*spec) == dest_bytes) &&
           "a kernel reads into a destination of another size than the table of tuned reads gives");
    if (spec != nullptr) return *spec;
    // Division rounds down so that whole 4-byte elements fit the destination: 4 bytes give 1
    // element, 10 bytes give 2, and a one-byte field gives 0.
    return Value(reader, param_id, Type_u32_0, static_cast<int32_t>(dest_bytes / 4), "?");
}

// Gives the same type as TunedRead for any reader and id, without copying a whole row. Debug
// builds still call TunedRead for its asserts and drop the result; builds with NDEBUG go straight
// to the byte table.
Type TunedReadType(TunedReader reader, int32_t param_id, size_t dest_bytes) {
#ifndef NDEBUG
    (void)TunedRead(reader, param_id, dest_bytes);  // its checks
#else
    (void)dest_bytes;
#endif
    // Matches the type of an empty slot, so an id outside the index and an unlisted id inside it
    // are treated alike.
    if (!Indexed(reader, param_id)) return Type_u32_0;
    // Undoes the narrowing done in MakeReadTypes; the value is a Type that came from the table or
    // the Type_u32_0 of an empty slot.
    return static_cast<Type>(kReadTypes.type[static_cast<size_t>(reader)][param_id]);
}

// Takes a plain number rather than Blocks, so a block id can be looked up without first being
// known as an enumerator. Unlike TunedReaderName, it answers an unknown value with null, which
// callers have to test before using the name.
const char* TunedBlockName(int32_t block) {
    const TunedKernel* kernel = FindTunedKernelOfBlock(block);
    return kernel != nullptr ? kernel->name : nullptr;
}
