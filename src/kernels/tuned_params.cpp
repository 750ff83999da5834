// SPDX-License-Identifier: Apache-2.0
#include "kernels/tuned_params.h"

#include <cstring>

#include "interp/interp_machine.h"
#include "kernels/tuned_kernels.h"
#include "velmozel/records.h"

namespace {

using R = TunedReader;
using velmozel::ElemType;
using velmozel::FieldLayout;

// A value read of `reader`: parameter `id` evaluated as `type` into `field`, as many elements as the field
// holds; a plain read, falling back on the default's field, used as read. The block it reads and the pipes
// that run it are those of its kernel.
constexpr TunedParamSpec Read(TunedReader reader, int32_t id, Type type, FieldLayout field) {
    const TunedKernel& kernel = TunedKernelOf(reader);
    return TunedParamSpec{reader,
                          kernel.block,
                          id,
                          type,
                          static_cast<int32_t>(field.count),
                          TunedRole::kValue,
                          kernel.pipes,
                          field,
                          -1,
                          TunedHow::kPlain,
                          TunedFallback::kDefault,
                          TunedUse::kAsRead,
                          nullptr};
}

// What a row says besides: each returns the row with one fact changed.
constexpr TunedParamSpec Gated(TunedParamSpec s, int32_t gate) {
    s.gate = gate;
    return s;
}
constexpr TunedParamSpec Special(TunedParamSpec s) {
    s.how = TunedHow::kSpecial;
    return s;
}
constexpr TunedParamSpec OverDefault(TunedParamSpec s) {
    s.fallback = TunedFallback::kOverDefault;
    return s;
}
constexpr TunedParamSpec Kept(TunedParamSpec s) {
    s.fallback = TunedFallback::kKeep;
    return s;
}
constexpr TunedParamSpec Taking(TunedParamSpec s, int32_t elements) {
    s.elements = elements;
    return s;
}
constexpr TunedParamSpec Computed(TunedParamSpec s, const char* what) {
    s.use = TunedUse::kComputed;
    s.computes = what;
    return s;
}
constexpr TunedParamSpec Recomputed(TunedParamSpec s, const char* from) {
    s.use = TunedUse::kRecomputed;
    s.computes = from;
    return s;
}
// One part of a configuration unit of `points` breakpoints, read over the unit's default.
constexpr TunedParamSpec UnitPart(TunedRole role, int32_t id, int32_t points, FieldLayout field) {
    TunedParamSpec s = OverDefault(Read(R::kIefd, id, Type_s16_6, field));
    s.role = role;
    s.elements = points;
    return s;
}

// A field of record type P that lies in the reader's own record, the member `sub` of P: its path in P's field
// list, its place in `sub`.
constexpr FieldLayout Within(FieldLayout field, size_t sub_offset) {
    field.offset -= sub_offset;
    return field;
}

// The destination of a read: `member` of the kernel's record type P, or of its sub-record `sub` of P (the
// path then starts with `sub.`, as P's field list names it). A misspelt member does not compile.
#define AT(P, member) VELMOZEL_FIELD(P, member)
#define IN(P, sub, member) Within(VELMOZEL_FIELD(P, sub.member), offsetof(P, sub))
#define IN_AS(P, sub, member, type) Within(VELMOZEL_FIELD_AS(P, sub.member, type), offsetof(P, sub))

// The reads of each kernel.
#define DPC(id, type, member) Read(R::kDpc, id, type, AT(xo_css_m7_dpc_kernel_config, member))
#define LIN(id, member) Read(R::kLin, id, Type_u16_7, AT(xo_css_m7_lin_kernel_config, member))
#define AWB(id, type, member) Read(R::kAwb, id, type, AT(xo_css_m7_awb_kernel_config, member))
#define AF(id, type, member) Read(R::kAf, id, type, AT(xo_css_m7_af_kernel_config, member))
#define BNR(id, type, member) Read(R::kBnr, id, type, AT(xo_css_m7_bnr_kernel_config, member))
#define ANR(id, member) Read(R::kAnr, id, Type_s16_6, AT(xo_css_m7_anr_kernel_config, member))
#define DM(id) Read(R::kDm, id, Type_u8, AT(xo_css_m7_dm_kernel_config, tuned_##id))
#define CSC(id, type, sub, member) Read(R::kCsc, id, type, IN(xo_css_m7_rgbpp_kernel_config, sub, member))
#define YEENR(id, type) Read(R::kYeeNr, id, type, IN(xo_css_m7_yuvp1_b0_kernel_config, y_ee_nr, tuned_##id))
#define CHNR(id, type, member) Read(R::kChNr, id, type, IN(xo_css_m7_yuvp1_c0_kernel_config, chnr, member))
#define XNR3(id, member) Read(R::kXnr3, id, Type_u16_7, AT(xo_css_xnr3_config, member))
#define TCC(id, type, field) Read(R::kTcc, id, type, field)
#define TNR3(id, member) Read(R::kTnr3, id, Type_u32_0, AT(xo_css_tnr3_kernel_config, member))
#define AWB_FR(id, type, member) Read(R::kAwbFr, id, type, AT(xo_css_m7_awb_fr_kernel_config, member))
#define IEFD(id, type, member) Read(R::kIefd, id, type, IN(xo_css_m7_yuvp1_c0_kernel_config, iefd, member))
#define IEFD_UNIT(id, points, cu)                                                                        \
    UnitPart(TunedRole::kUnitX, id, points, IN(xo_css_m7_yuvp1_c0_kernel_config, iefd, cfg_units.cu.x)), \
        UnitPart(TunedRole::kUnitSlopes, id + 1, points,                                                 \
                 IN(xo_css_m7_yuvp1_c0_kernel_config, iefd, cfg_units.cu.a)),                            \
        UnitPart(TunedRole::kUnitIntercepts, id + 2, points,                                             \
                 IN(xo_css_m7_yuvp1_c0_kernel_config, iefd, cfg_units.cu.b))
#define IEFD_UNIT_COMPUTED(id, points, cu, what)                                                             \
    Computed(                                                                                                \
        UnitPart(TunedRole::kUnitX, id, points, IN(xo_css_m7_yuvp1_c0_kernel_config, iefd, cfg_units.cu.x)), \
        what),                                                                                               \
        Computed(UnitPart(TunedRole::kUnitSlopes, id + 1, points,                                            \
                          IN(xo_css_m7_yuvp1_c0_kernel_config, iefd, cfg_units.cu.a)),                       \
                 what),                                                                                      \
        Computed(UnitPart(TunedRole::kUnitIntercepts, id + 2, points,                                        \
                          IN(xo_css_m7_yuvp1_c0_kernel_config, iefd, cfg_units.cu.b)),                       \
                 what)
#define VHDR(id, member) Special(Read(R::kVhdr, id, Type_s16_6, AT(xo_vhdr_config, member)))

constexpr const char* kBlendWeights =
    "blend_w2 = 16 - blend_w0 - blend_w1; libVelmoZelVek moves weight between the three by the low-light "
    "factor";
constexpr const char* kBetas = "each beta is scaled by beta_scale / 64";
constexpr const char* kFilterCentre = "filter_centre = 64 - 4 x (tuned_0 + tuned_1), at most 63";
constexpr const char* kChromaFilter =
    "the filter is normalised (with fir_tap2) so that its taps sum to 32; libVelmoZelVek rescales it by the "
    "low-light factor";
constexpr const char* kTnr3Limits =
    "limited to 2047, and each sigma point held within the bound its knees give for the point before";
constexpr const char* kUnsharp =
    "the unsharp kernel is made to sum to 256: weights 40 to 42 may grow by 1, each is limited to 255";
constexpr const char* kHalvedAxis =
    "breakpoints halved and the slope doubled (the unit works on a halved input axis)";
constexpr const char* kRadial = "the output resolution";
constexpr const char* kSharpness =
    "scaled by the manual sharpness, and in libVelmoZelVek by the low-light factor; at most 63";
constexpr const char* kHdrTwoBytes =
    "two bytes written at the field: a byte field takes the low byte and the next field or padding the high "
    "one; tuned_2 and tuned_3 take the low 16 bits and keep their high 16 bits";
constexpr const char* kHdrFloat = "the two-byte value turned into a float by the parameter's precision";

// Every read of every kernel, by reader (in TunedReader order), each reader's rows in the order its kernel
// reads them.
constexpr TunedParamSpec kTable[] = {
    // Defect pixel correction: the gradient threshold. Without it the kernel is off for the frame.
    Special(DPC(0, Type_u32_0, dpc_grad_threshold)),
    // Linearisation: one 65-entry curve per colour channel, each over a curve of zeros, in the order GR, GB,
    // R, B.
    Computed(Special(LIN(0, curve_lut_GR)),
             "each value shifted right by 5, then scaled to the saturation level"),
    Computed(Special(LIN(3, curve_lut_GB)),
             "each value shifted right by 5, then scaled to the saturation level"),
    Computed(Special(LIN(1, curve_lut_R)),
             "each value shifted right by 5, then scaled to the saturation level"),
    Computed(Special(LIN(2, curve_lut_B)),
             "each value shifted right by 5, then scaled to the saturation level"),
    // AWB statistics.
    AWB(0, Type_u16_7, threshold_0),
    AWB(1, Type_u16_7, threshold_1),
    AWB(2, Type_u16_7, threshold_2),
    AWB(3, Type_u16_7, threshold_3),
    AWB(4, Type_u8, mode),
    // AF statistics: a coefficient set changes only when its parameter is evaluated.
    Computed(Kept(AF(10, Type_u8, filter1_coeffs)), "filter1_shift from their weighted sum"),
    AF(11, Type_u32_0, filter1_param),
    Computed(Kept(AF(12, Type_u8, filter2_coeffs)), "filter2_shift from their weighted sum"),
    AF(13, Type_u32_0, filter2_param),
    AF(0, Type_u8, control_0),
    AF(1, Type_u8, control_1),
    AF(2, Type_u8, control_2),
    AF(3, Type_u8, control_3),
    // Bayer noise reduction.
    BNR(0, Type_u16_7, tuned_0),
    BNR(1, Type_u8, tuned_1),
    BNR(2, Type_u8, tuned_2),
    BNR(6, Type_u32_0, tuned_6),
    BNR(4, Type_u8, tuned_4),
    BNR(5, Type_u8, tuned_5),
    BNR(7, Type_u32_0, tuned_7),
    BNR(8, Type_u32_0, tuned_8),
    Computed(BNR(9, Type_u8, blend_w0), kBlendWeights),
    Computed(BNR(10, Type_u8, blend_w1), kBlendWeights),
    BNR(12, Type_s16_6, tuned_12),
    BNR(16, Type_u32_0, tuned_16),
    BNR(17, Type_u32_0, tuned_17),
    BNR(18, Type_u32_0, tuned_18),
    BNR(19, Type_u32_0, tuned_19),
    BNR(20, Type_u32_0, tuned_20),
    BNR(21, Type_u32_0, tuned_21),
    BNR(22, Type_u32_0, tuned_22),
    BNR(23, Type_u32_0, tuned_23),
    BNR(24, Type_u8, tuned_24),
    BNR(25, Type_u8, tuned_25),
    BNR(26, Type_u8, tuned_26),
    BNR(27, Type_u8, tuned_27),
    BNR(13, Type_u8, tuned_13),
    BNR(14, Type_u8, tuned_14),
    BNR(15, Type_u8, tuned_15),
    // Advanced noise reduction: the stitch pyramid, two scalars, the parameters and betas of each plane, then
    // each plane's colour weight tables in the order R, B, GR, GB.
    ANR(41, pyramid_reg),
    ANR(0, tuned_0),
    Computed(ANR(38, beta_scale), kBetas),
    ANR(1, transform[0].plane_param[0]),
    ANR(2, transform[0].plane_param[1]),
    ANR(3, transform[0].plane_param[2]),
    ANR(4, transform[0].plane_param[3]),
    ANR(5, transform[0].plane_param[4]),
    ANR(6, transform[0].plane_param[5]),
    ANR(7, transform[0].plane_param[6]),
    ANR(8, transform[0].plane_param[7]),
    Computed(ANR(25, transform[0].beta[0]), kBetas),
    Computed(ANR(26, transform[0].beta[1]), kBetas),
    Computed(ANR(27, transform[0].beta[2]), kBetas),
    Computed(ANR(28, transform[0].beta[3]), kBetas),
    ANR(9, transform[1].plane_param[0]),
    ANR(10, transform[1].plane_param[1]),
    ANR(11, transform[1].plane_param[2]),
    ANR(12, transform[1].plane_param[3]),
    ANR(13, transform[1].plane_param[4]),
    ANR(14, transform[1].plane_param[5]),
    ANR(15, transform[1].plane_param[6]),
    ANR(16, transform[1].plane_param[7]),
    Computed(ANR(29, transform[1].beta[0]), kBetas),
    Computed(ANR(30, transform[1].beta[1]), kBetas),
    Computed(ANR(31, transform[1].beta[2]), kBetas),
    Computed(ANR(32, transform[1].beta[3]), kBetas),
    ANR(17, transform[2].plane_param[0]),
    ANR(18, transform[2].plane_param[1]),
    ANR(19, transform[2].plane_param[2]),
    ANR(20, transform[2].plane_param[3]),
    ANR(21, transform[2].plane_param[4]),
    ANR(22, transform[2].plane_param[5]),
    ANR(23, transform[2].plane_param[6]),
    ANR(24, transform[2].plane_param[7]),
    Computed(ANR(33, transform[2].beta[0]), kBetas),
    Computed(ANR(34, transform[2].beta[1]), kBetas),
    Computed(ANR(35, transform[2].beta[2]), kBetas),
    Computed(ANR(36, transform[2].beta[3]), kBetas),
    ANR(43, transform[0].color_reg_w_R),
    ANR(44, transform[0].color_reg_w_B),
    ANR(42, transform[0].color_reg_w_GR),
    ANR(45, transform[0].color_reg_w_GB),
    ANR(47, transform[1].color_reg_w_R),
    ANR(48, transform[1].color_reg_w_B),
    ANR(46, transform[1].color_reg_w_GR),
    ANR(49, transform[1].color_reg_w_GB),
    ANR(51, transform[2].color_reg_w_R),
    ANR(52, transform[2].color_reg_w_B),
    ANR(50, transform[2].color_reg_w_GR),
    ANR(53, transform[2].color_reg_w_GB),
    // Demosaic.
    DM(2),
    DM(3),
    DM(4),
    DM(5),
    DM(6),
    DM(0),
    DM(1),
    // Colour-space conversion and chroma down-scaling, in a cascade: each is read only when the one before it
    // was. The kernel fills its two sub-records, csc and cds, over their defaults.
    OverDefault(Special(CSC(0, Type_s16_6, csc, matrix))),
    OverDefault(Special(Gated(CSC(1, Type_s16_6, csc, offsets), 0))),
    OverDefault(Special(Gated(CSC(2, Type_u8, cds, coeffs), 1))),
    OverDefault(Special(Gated(CSC(3, Type_u8, cds, norm_shift), 2))),
    // AE statistics: the luma coefficients of the colour-space record (its first three values).
    Computed(Special(Taking(Read(R::kAe, 0, Type_s16_6, AT(xo_css_m7_ae_kernel_config, conversion_matrix[3])),
                            16)),
             "row 3 of the conversion matrix: luma (its first three values, 16384 = 1.0) through the colour "
             "matrix"),
    // Y edge enhancement and noise reduction (the B0 form of the YUV-P1 group): the filter centre follows
    // parameters 0 and 1.
    YEENR(14, Type_u8),
    YEENR(12, Type_u8),
    YEENR(15, Type_u8),
    YEENR(13, Type_u8),
    YEENR(20, Type_u8),
    YEENR(24, Type_u8),
    YEENR(22, Type_u8),
    YEENR(23, Type_u8),
    YEENR(21, Type_u8),
    YEENR(27, Type_u16_7),
    YEENR(28, Type_u16_7),
    YEENR(25, Type_u16_7),
    YEENR(26, Type_u16_7),
    YEENR(16, Type_u8),
    YEENR(19, Type_u8),
    YEENR(18, Type_u16_7),
    YEENR(11, Type_u8),
    YEENR(9, Type_u8),
    YEENR(10, Type_u8),
    YEENR(8, Type_u8),
    Computed(YEENR(0, Type_u8), kFilterCentre),
    Computed(YEENR(1, Type_u8), kFilterCentre),
    YEENR(6, Type_u16_7),
    YEENR(7, Type_u16_7),
    YEENR(5, Type_u16_7),
    YEENR(4, Type_u16_7),
    YEENR(2, Type_u8),
    YEENR(3, Type_u8),
    // Chroma noise reduction: parameters 0, 1, 8 and 9, the filter normalisation, then the others.
    CHNR(0, Type_u16_7, tuned_0),
    CHNR(1, Type_u16_7, tuned_1),
    Computed(CHNR(8, Type_u8, fir_centre), kChromaFilter),
    Computed(CHNR(9, Type_u8, fir_tap1), kChromaFilter),
    CHNR(10, Type_u16_7, tuned_10),
    CHNR(6, Type_u8, tuned_6),
    CHNR(7, Type_u8, tuned_7),
    CHNR(5, Type_u8, tuned_5),
    CHNR(3, Type_u8, tuned_3),
    CHNR(4, Type_u8, tuned_4),
    CHNR(2, Type_u8, tuned_2),
    // XNR3 noise reduction: words 0 to 9 take the two-byte values zero-extended; the level is read only
    // when parameter 9 was.
    XNR3(0, tuned_0),
    XNR3(1, tuned_1),
    XNR3(2, tuned_2),
    XNR3(3, tuned_3),
    XNR3(4, tuned_4),
    XNR3(5, tuned_5),
    XNR3(6, tuned_6),
    XNR3(7, tuned_7),
    XNR3(8, tuned_8),
    XNR3(9, tuned_9),
    Computed(
        Special(Gated(XNR3(10, denoise_level), 9)),
        "without parameter 9 the level of the earlier frame carries over; libVelmoZelVek scales it by the "
        "low-light factor"),
    // Total colour correction: the gains, the matrices only with the gains, the blend only with the matrices.
    Computed(OverDefault(TCC(2, Type_u16_7, IN(xo_css_m7_yuvp2_kernel_config, tcc, gain_pcwl.entries))),
             "scaled by the frame's saturation (and doubled on pipe version 0)"),
    Computed(OverDefault(Gated(
                 TCC(1, Type_s16_6, IN_AS(xo_css_m7_yuvp2_kernel_config, tcc, macc_table.entries, s16)), 2)),
             "multiplied by the effect and hue matrices (and halved on pipe version 0)"),
    Computed(
        Special(Gated(TCC(3, Type_s8, IN(xo_css_m7_yuvp2_kernel_config, tcc, blend_weight_0)), 1)),
        "the blend v (8 without it): blend_shift, blend_weight_0, blend_weight_1 = 3, v, 8 - v for v >= 0, "
        "else 4, 0, v + 16"),
    // Temporal noise reduction: words 0 to 5, the knees, then the sigma curves of Y, U and V.
    Computed(TNR3(0, tuned_0), kTnr3Limits),
    Computed(TNR3(1, tuned_1), kTnr3Limits),
    Computed(TNR3(2, tuned_2), kTnr3Limits),
    Computed(TNR3(3, tuned_3), kTnr3Limits),
    Computed(TNR3(4, tuned_4), kTnr3Limits),
    Computed(TNR3(5, tuned_5), kTnr3Limits),
    Computed(TNR3(9, knee_y[0]), kTnr3Limits),
    Computed(TNR3(13, knee_y[1]), kTnr3Limits),
    Computed(TNR3(6, sigma_y[0]), kTnr3Limits),
    Computed(TNR3(10, sigma_y[1]), kTnr3Limits),
    Computed(TNR3(14, sigma_y[2]), kTnr3Limits),
    Computed(TNR3(17, sigma_y[3]), kTnr3Limits),
    Computed(TNR3(7, sigma_u[0]), kTnr3Limits),
    Computed(TNR3(11, sigma_u[1]), kTnr3Limits),
    Computed(TNR3(15, sigma_u[2]), kTnr3Limits),
    Computed(TNR3(18, sigma_u[3]), kTnr3Limits),
    Computed(TNR3(8, sigma_v[0]), kTnr3Limits),
    Computed(TNR3(12, sigma_v[1]), kTnr3Limits),
    Computed(TNR3(16, sigma_v[2]), kTnr3Limits),
    Computed(TNR3(19, sigma_v[3]), kTnr3Limits),
    // AWB filter-response statistics.
    Computed(OverDefault(AWB_FR(6, Type_u8, coeffs)), "shift from their sum"),
    AWB_FR(7, Type_u32_0, filter_param),
    // Image enhancement filter (the C0 form of the YUV-P1 group): nine configuration units, each over its
    // default, three parameters each (breakpoints, slopes, intercepts), then the scalars (59 and 60 are not
    // read).
    IEFD_UNIT(0, 2, cu1),
    IEFD_UNIT_COMPUTED(3, 6, cu_ed, "slopes and intercepts halved (the unit works on a halved output scale)"),
    IEFD_UNIT_COMPUTED(6, 2, cu3, kHalvedAxis),
    IEFD_UNIT(9, 2, cu5),
    IEFD_UNIT_COMPUTED(12, 4, cu6, "its breakpoints 0 and 2 bound tuned_67"),
    IEFD_UNIT_COMPUTED(15, 2, cu7, kHalvedAxis),
    IEFD_UNIT_COMPUTED(18, 4, cu_unsharp, "its breakpoints 0 and 2 bound tuned_68"),
    IEFD_UNIT(21, 6, cu_radial),
    IEFD_UNIT(24, 2, cu_vssnlm),
    IEFD(27, Type_u8, tuned_27),
    IEFD(28, Type_u16_7, tuned_28),
    IEFD(29, Type_u16_7, tuned_29),
    IEFD(30, Type_u16_7, tuned_30),
    IEFD(31, Type_u16_7, tuned_31),
    IEFD(32, Type_u8, tuned_32),
    IEFD(33, Type_u8, tuned_33),
    IEFD(34, Type_u8, tuned_34),
    IEFD(35, Type_u8, tuned_35),
    IEFD(36, Type_u8, tuned_36),
    IEFD(37, Type_u8, tuned_37),
    IEFD(38, Type_u16_7, tuned_38),
    Recomputed(IEFD(39, Type_u16_7, tuned_39),
               "the other unsharp weights (40 to 44): 256 less what they take"),
    Computed(IEFD(40, Type_u16_7, tuned_40), kUnsharp),
    Computed(IEFD(41, Type_u16_7, tuned_41), kUnsharp),
    Computed(IEFD(42, Type_u16_7, tuned_42), kUnsharp),
    Computed(IEFD(43, Type_u16_7, tuned_43), kUnsharp),
    Computed(IEFD(44, Type_u16_7, tuned_44), kUnsharp),
    IEFD(45, Type_u8, tuned_45),
    IEFD(46, Type_u8, tuned_46),
    IEFD(47, Type_u8, tuned_47),
    IEFD(48, Type_u8, tuned_48),
    IEFD(49, Type_u8, tuned_49),
    IEFD(50, Type_u8, tuned_50),
    IEFD(51, Type_u8, tuned_51),
    IEFD(52, Type_u8, tuned_52),
    IEFD(53, Type_u8, tuned_53),
    IEFD(54, Type_u8, tuned_54),
    Recomputed(IEFD(55, Type_s16_6, center_x), kRadial),
    Recomputed(IEFD(56, Type_s16_6, center_y), kRadial),
    Recomputed(IEFD(57, Type_u32_0, center_x_sqr), kRadial),
    Recomputed(IEFD(58, Type_u32_0, center_y_sqr), kRadial),
    Recomputed(IEFD(61, Type_u8, radial_shift), kRadial),
    Recomputed(IEFD(62, Type_u8, radial_gain), kRadial),
    IEFD(63, Type_u8, tuned_63),
    Computed(IEFD(64, Type_u8, tuned_64), kSharpness),
    IEFD(65, Type_u8, tuned_65),
    Computed(IEFD(66, Type_u8, tuned_66), kSharpness),
    Computed(IEFD(67, Type_u16_7, tuned_67), "limited to the first two segments of cu6"),
    Computed(IEFD(68, Type_u16_7, tuned_68), "limited to the first two segments of cu_unsharp"),
    IEFD(69, Type_u8, tuned_69),
    IEFD(70, Type_u8, tuned_70),
    IEFD(71, Type_u8, tuned_71),
    IEFD(72, Type_u8, tuned_72),
    IEFD(73, Type_u8, tuned_73),
    // Video HDR (libVelmoZelVek, pipe version 2): two-byte values; 4 to 7 are fixed-point values turned into
    // floats.
    Computed(VHDR(0, tuned_0), kHdrTwoBytes),
    Computed(VHDR(1, tuned_1), kHdrTwoBytes),
    Computed(VHDR(2, tuned_2), kHdrTwoBytes),
    Computed(VHDR(3, tuned_3), kHdrTwoBytes),
    Computed(VHDR(4, tuned_4), kHdrFloat),
    Computed(VHDR(5, tuned_5), kHdrFloat),
    Computed(VHDR(6, tuned_6), kHdrFloat),
    Computed(VHDR(7, tuned_7), kHdrFloat),
    Computed(VHDR(8, tuned_8), kHdrTwoBytes),
    Computed(VHDR(9, tuned_9), kHdrTwoBytes),
};

#undef AT
#undef IN
#undef IN_AS
#undef DPC
#undef LIN
#undef AWB
#undef AF
#undef BNR
#undef ANR
#undef DM
#undef CSC
#undef YEENR
#undef CHNR
#undef XNR3
#undef TCC
#undef TNR3
#undef AWB_FR
#undef IEFD
#undef IEFD_UNIT
#undef IEFD_UNIT_COMPUTED
#undef VHDR

// Taken from the array itself, so a new row is picked up by the checks, both lookup tables and
// TunedParams without another edit.
constexpr size_t kTableSize = sizeof(kTable) / sizeof(kTable[0]);
// Reader values serve as the first index of the lookup tables, so this count has to be greater
// than the largest TunedReader value used in kTable.
constexpr size_t kReaders = kTunedKernelCount;

// The rows of each reader lie together, readers in TunedReader order.
constexpr bool GroupedByReader() {
    for (size_t i = 1; i < kTableSize; ++i)
        if (kTable[i].reader < kTable[i - 1].reader) return false;
    return true;
}
static_assert(GroupedByReader(), "the rows of a reader lie together, readers in order");

// Row of each reader's parameter id, for ids below kIndexedIds (every id the table lists); -1 for none.
constexpr int32_t kIndexedIds = 128;
struct ReadIndex {
    int16_t row[kReaders][kIndexedIds];
    int16_t first[kReaders + 1];  // the first row of each reader, then the table's size
};
constexpr bool IdsAreIndexed() {
    for (size_t i = 0; i < kTableSize; ++i)
        if (kTable[i].param_id < 0 || kTable[i].param_id >= kIndexedIds) return false;
    return true;
}
static_assert(IdsAreIndexed(), "every parameter id of the table is below kIndexedIds");
constexpr ReadIndex MakeReadIndex() {
    ReadIndex index{};
    for (size_t r = 0; r < kReaders; ++r)
        for (int32_t id = 0; id < kIndexedIds; ++id) index.row[r][id] = -1;
    for (size_t r = 0; r <= kReaders; ++r) index.first[r] = static_cast<int16_t>(kTableSize);
    for (size_t i = kTableSize; i-- > 0;) {
        const size_t r = static_cast<size_t>(kTable[i].reader);
        index.row[r][kTable[i].param_id] = static_cast<int16_t>(i);
        index.first[r] = static_cast<int16_t>(i);
    }
    // A reader without rows starts where the next one does.
    for (size_t r = kReaders; r-- > 0;)
        if (index.first[r] > index.first[r + 1]) index.first[r] = index.first[r + 1];
    return index;
}
constexpr ReadIndex kReadIndex = MakeReadIndex();

constexpr bool NoRepeatedIds() {
    for (size_t i = 0; i < kTableSize; ++i)
        if (kReadIndex.row[static_cast<size_t>(kTable[i].reader)][kTable[i].param_id] !=
            static_cast<int16_t>(i))
            return false;
    return true;
}
static_assert(NoRepeatedIds(), "a reader reads each parameter once");

// A gate is a parameter of the same reader that its kernel reads before.
constexpr bool GatesReadBefore() {
    for (size_t i = 0; i < kTableSize; ++i) {
        const TunedParamSpec& s = kTable[i];
        if (s.gate < 0) continue;
        if (s.gate >= kIndexedIds) return false;
        const int16_t g = kReadIndex.row[static_cast<size_t>(s.reader)][s.gate];
        if (g < 0 || static_cast<size_t>(g) >= i) return false;
    }
    return true;
}
static_assert(GatesReadBefore(), "a gate is read earlier by the same kernel");

// A unit's three rows follow each other, x, slopes, intercepts, with consecutive ids and one breakpoint
// count.
constexpr bool UnitsTogether() {
    for (size_t i = 0; i < kTableSize; ++i) {
        const TunedParamSpec& s = kTable[i];
        if (s.role != TunedRole::kUnitX) continue;
        if (i + 2 >= kTableSize) return false;
        const TunedParamSpec& a = kTable[i + 1];
        const TunedParamSpec& b = kTable[i + 2];
        if (a.role != TunedRole::kUnitSlopes || b.role != TunedRole::kUnitIntercepts ||
            a.param_id != s.param_id + 1 || b.param_id != s.param_id + 2 || a.elements != s.elements ||
            b.elements != s.elements || a.how != s.how || b.how != s.how || a.reader != s.reader ||
            b.reader != s.reader || s.field.count != static_cast<size_t>(s.elements) ||
            a.field.count + 1 != static_cast<size_t>(s.elements) ||
            b.field.count + 1 != static_cast<size_t>(s.elements))
            return false;
    }
    return true;
}
static_assert(UnitsTogether(), "a unit's rows follow each other");

// A plain value read writes its field whole: as many elements as the field holds, of the field's width; or
// one element narrower than the field's one, which it widens by the signedness of the read type (the field's
// bytes hold the value the read stores, read as the field's type).
constexpr bool PlainReadsFit() {
    for (size_t i = 0; i < kTableSize; ++i) {
        const TunedParamSpec& s = kTable[i];
        if (s.how != TunedHow::kPlain || s.field.type == ElemType::f32) continue;
        const ElementType& e = ElementTypeOf(s.type);
        const size_t width = static_cast<size_t>(e.store_width);
        const size_t field_width = velmozel::ElemSize(s.field.type);
        if (s.role == TunedRole::kValue && s.field.count != static_cast<size_t>(s.elements)) return false;
        if (width == field_width) continue;
        if (!(s.role == TunedRole::kValue && s.field.count == 1 && width < field_width)) return false;
    }
    for (size_t i = 0; i < kTableSize; ++i)
        if (kTable[i].how == TunedHow::kPlain && kTable[i].field.type == ElemType::f32) return false;
    return true;
}
static_assert(PlainReadsFit(), "a plain read writes its field in the field's format");

// The packed numbers of a row.
constexpr TunedStep StepOf(size_t i) {
    const TunedParamSpec& s = kTable[i];
    TunedStep step{};
    const size_t width = static_cast<size_t>(ElementTypeOf(s.type).store_width);
    const bool slopes = s.role == TunedRole::kUnitSlopes || s.role == TunedRole::kUnitIntercepts;
    step.offset = static_cast<uint16_t>(s.field.offset);
    step.read_bytes =
        static_cast<uint16_t>(static_cast<size_t>(slopes ? s.elements - 1 : s.elements) * width);
    step.field_bytes = static_cast<uint16_t>(s.field.count * velmozel::ElemSize(s.field.type));
    if (s.role == TunedRole::kUnitX) {
        step.slopes_offset = static_cast<uint16_t>(kTable[i + 1].field.offset);
        step.intercepts_offset = static_cast<uint16_t>(kTable[i + 2].field.offset);
    }
    step.param_id = static_cast<uint8_t>(s.param_id);
    step.type = static_cast<uint8_t>(s.type);
    step.gate = static_cast<int8_t>(s.gate);
    uint8_t flags = 0;
    if (s.how == TunedHow::kPlain && !slopes) flags |= TunedStep::kPlain;
    if (s.role == TunedRole::kUnitX) flags |= TunedStep::kUnit;
    if (s.fallback == TunedFallback::kOverDefault) flags |= TunedStep::kOverDefault;
    if (s.fallback == TunedFallback::kDefault) flags |= TunedStep::kDefault;
    if (s.role == TunedRole::kValue && step.read_bytes < step.field_bytes) flags |= TunedStep::kWiden;
    if (ElementTypeOf(s.type).is_signed) flags |= TunedStep::kSigned;
    step.flags = flags;
    return step;
}

// Every number of a step fits its field.
constexpr bool StepsFit() {
    for (size_t i = 0; i < kTableSize; ++i) {
        const TunedParamSpec& s = kTable[i];
        const size_t width = static_cast<size_t>(ElementTypeOf(s.type).store_width);
        if (s.field.offset + s.field.count * velmozel::ElemSize(s.field.type) > UINT16_MAX ||
            static_cast<size_t>(s.elements) * width > UINT16_MAX || s.param_id > UINT8_MAX ||
            s.gate > INT8_MAX || s.type < 0 || s.type > UINT8_MAX)
            return false;
    }
    return true;
}
static_assert(StepsFit(), "the numbers of every row fit its step");

struct Steps {
    TunedStep step[kTableSize];
};
constexpr Steps MakeSteps() {
    Steps steps{};
    for (size_t i = 0; i < kTableSize; ++i) steps.step[i] = StepOf(i);
    return steps;
}
alignas(64) constexpr Steps kSteps = MakeSteps();

}  // namespace

const TunedStep* TunedSteps() {
    return kSteps.step;
}

// Hands out the static table itself, not a copy: the pointer stays valid for the whole run, and
// the caller must not free it. `count` is only written, so its value on entry does not matter.
const TunedParamSpec* TunedParams(size_t& count) {
    count = kTableSize;
    return kTable;
}

TunedRows TunedRowsOf(TunedReader reader) {
    const size_t r = static_cast<size_t>(reader);
    if (r >= kReaders) return TunedRows{kTable + kTableSize, 0};
    const size_t first = static_cast<size_t>(kReadIndex.first[r]);
    return TunedRows{kTable + first, static_cast<size_t>(kReadIndex.first[r + 1]) - first};
}

const TunedParamSpec* FindTunedParam(TunedReader reader, int32_t param_id) {
    if (static_cast<size_t>(reader) >= kReaders || param_id < 0 || param_id >= kIndexedIds) return nullptr;
    const int16_t row = kReadIndex.row[static_cast<size_t>(reader)][param_id];
    return row < 0 ? nullptr : kTable + row;
}

const TunedParamSpec* FindTunedField(TunedReader reader, const char* name) {
    if (name == nullptr) return nullptr;
    for (const TunedParamSpec& row : TunedRowsOf(reader))
        if (std::strcmp(row.field.name, name) == 0) return &row;
    return nullptr;
}

const char* TunedReaderName(TunedReader reader) {
    const size_t r = static_cast<size_t>(reader);
    // The kernel table is indexed by the reader's value, so its entries must stand in the order of
    // the enum. An unknown reader yields "?" rather than null, so the result can be printed
    // without a test.
    return r < kReaders ? kTunedKernels[r].name : "?";
}

int32_t TunedDestinationElements(const TunedParamSpec& row) {
    const bool slopes = row.role == TunedRole::kUnitSlopes || row.role == TunedRole::kUnitIntercepts;
    return slopes ? row.elements - 1 : row.elements;
}

size_t TunedDestinationBytes(const TunedParamSpec& row) {
    return static_cast<size_t>(TunedDestinationElements(row)) *
           static_cast<size_t>(InterpolateStoreWidth(row.type));
}

// Takes a plain number rather than Blocks, so a block id can be looked up without first being
// known as an enumerator. Unlike TunedReaderName, it answers an unknown value with null, which
// callers have to test before using the name.
const char* TunedBlockName(int32_t block) {
    const TunedKernel* kernel = FindTunedKernelOfBlock(block);
    return kernel != nullptr ? kernel->name : nullptr;
}

const char* TunedRoleName(TunedRole role) {
    switch (role) {
        case TunedRole::kValue:
            return "value";
        case TunedRole::kUnitX:
            return "unit_x";
        case TunedRole::kUnitSlopes:
            return "unit_slopes";
        case TunedRole::kUnitIntercepts:
            return "unit_intercepts";
    }
    return "?";
}

const char* TunedPipesName(TunedPipes pipes) {
    switch (pipes) {
        case TunedPipes::kEvery:
            return "every";
        case TunedPipes::kB0:
            return "b0";
        case TunedPipes::kC0:
            return "c0";
        case TunedPipes::kVideoHdr:
            return "video_hdr";
    }
    return "?";
}

const char* TunedHowName(TunedHow how) {
    return how == TunedHow::kPlain ? "plain" : "special";
}

const char* TunedFallbackName(TunedFallback fallback) {
    switch (fallback) {
        case TunedFallback::kDefault:
            return "default";
        case TunedFallback::kOverDefault:
            return "over_default";
        case TunedFallback::kKeep:
            return "keep";
    }
    return "?";
}

const char* TunedUseName(TunedUse use) {
    switch (use) {
        case TunedUse::kAsRead:
            return "as_read";
        case TunedUse::kComputed:
            return "computed";
        case TunedUse::kRecomputed:
            return "recomputed";
    }
    return "?";
}
