// SPDX-License-Identifier: Apache-2.0
#include "engine/record_layouts.h"

#include <algorithm>

#include "engine/kernel_table.h"
#include "velmozel/records.h"

namespace velmozel {
namespace {

// Field lists of the sub-records that several records embed, under the member path p.
#define CHNR_FIELDS(p)                                                                                \
    F(p.tuned_0), F(p.tuned_1), F(p.tuned_2), F(p.tuned_3), F(p.tuned_4), F(p.tuned_5), F(p.tuned_6), \
        F(p.tuned_7), F(p.fir_centre), F(p.fir_tap1), F(p.fir_tap2), F(p.tuned_10)
// The shape covers coeffs alone, 2 x 4 = 8 elements with the row axis outer, so element 6 is row
// 1, column 2. The two fields after it keep the default shape. A coeffs member of another length
// stops the build in WithShape.
#define YDS_FIELDS(p) F_SHAPED(F(p.coeffs), 2, 4), F(p.norm_shift), F(p.yds_tail)
// No comma trails the last entry here or in the other list macros, so the list that uses one
// writes the separator itself.
#define CU_FIELDS(p) F(p.x), F(p.a), F(p.b)
// The path may carry an index, as in transform[1], which keeps the entries of the three planes
// apart by name.
#define ANR_PLANE_FIELDS(p)                                                                   \
    F(p.plane_param), F(p.beta), F(p.color_reg_w_GR), F(p.color_reg_w_R), F(p.color_reg_w_B), \
        F(p.color_reg_w_GB)
// There is no path argument because these members must sit directly in the record, under exactly
// these names. The awb, awb_fr, af and ae records use the list; lin, shd, obgrid and rgbir do not,
// the last three naming size fields of their own.
#define GRID_FIELDS \
    F(grid_width), F(grid_height), F(block_width_log2), F(block_height_log2), F(x_start), F(y_start)

// R is looked up where the macro is expanded, so a namespace must declare its R before its
// kFields. The list macros above may mention F before this definition for the same reason: they
// are expanded further down. All these short names are undefined again after the last list.
#define F(member) VELMOZEL_FIELD(R, member)
// For members whose element type has to be stated, because the entry is to be read as plain
// numbers of that type rather than as the member is declared.
#define F_AS(member, type) VELMOZEL_FIELD_AS(R, member, type)
// The axes are variadic so that one macro serves both two-axis and three-axis shapes. Their
// product must equal the element count of the field, which is checked while compiling.
#define F_SHAPED(field, ...) VELMOZEL_SHAPED(field, __VA_ARGS__)
// Rows come first, then columns. AsGrid checks that both size members are unsigned scalars but
// cannot tell one from the other, so swapped arguments of valid types would still compile and
// describe a transposed table.
#define F_GRID(member, rows, columns) VELMOZEL_GRID(R, member, rows, columns)

namespace lin {
using R = xo_css_m7_lin_kernel_config;
constexpr FieldLayout kFields[] = {F(curve_lut_GR), F(curve_lut_R), F(curve_lut_B), F(curve_lut_GB)};
// Stack finds the parts by name and stores their positions in kFields, here {0, 1, 2, 3} with
// part_count 4. The order of the names sets the channel order of the combined array. A misspelt
// name, or a part of another type, count or shape, fails to compile.
constexpr FieldStack kStacks[] = {
    detail::Stack(kFields, "curve_lut", {"curve_lut_GR", "curve_lut_R", "curve_lut_B", "curve_lut_GB"})};
}  // namespace lin

namespace obgrid {
using R = xo_css_m7_obgrid_kernel_config;
// The four tables take their used size from the same two fields. That is needed for stacking them,
// since SameShape compares the offsets and types of the size fields, not just the kind of shape.
constexpr FieldLayout kFields[] = {F(reserved_0),
                                   F(cell_size),
                                   F(grid_width),
                                   F(grid_height),
                                   F_GRID(table_0, grid_height, grid_width),
                                   F_GRID(table_1, grid_height, grid_width),
                                   F_GRID(table_2, grid_height, grid_width),
                                   F_GRID(table_3, grid_height, grid_width)};
// The tables follow four scalar entries, so the stored indices are {4, 5, 6, 7}. They are worked
// out from the names at compile time, so inserting a field above needs no change here.
constexpr FieldStack kStacks[] = {
    detail::Stack(kFields, "tables", {"table_0", "table_1", "table_2", "table_3"})};
}  // namespace obgrid

namespace bnr {
using R = xo_css_m7_bnr_kernel_config;
// The gains are listed one by one under their paths, which gives each channel a name of its own,
// unlike the ae record, where wb_gains is a single entry.
constexpr FieldLayout kFields[] = {
    F(wb_gains.gr),  F(wb_gains.r),  F(wb_gains.b),   F(wb_gains.gb), F(wb_total_gain), F(tuned_0),
    F(tuned_1),      F(tuned_2),     F(radial_shift), F(reserved_17), F(tuned_24),      F(tuned_25),
    F(tuned_26),     F(tuned_27),    F(reserved_22),  F(center_x),    F(center_y),      F(center_x_sqr),
    F(center_y_sqr), F(tuned_4),     F(tuned_5),      F(tuned_6),     F(tuned_7),       F(tuned_8),
    F(blend_w0),     F(blend_w1),    F(blend_w2),     F(tuned_12),    F(tuned_13),      F(tuned_14),
    F(tuned_15),     F(reserved_61), F(lut),          F(tuned_16),    F(tuned_17),      F(tuned_18),
    F(tuned_19),     F(tuned_20),    F(tuned_21),     F(tuned_22),    F(tuned_23)};
}  // namespace bnr

namespace shd {
using R = xo_css_m7_shd_kernel_config;
// The tables are elements of one array member, yet each has its own entry, so that each carries
// the grid shape and can be a part of the stack below.
constexpr FieldLayout kFields[] = {F(enable),
                                   F(gain_precision),
                                   F(table_width),
                                   F(table_height),
                                   F(block_width_log2),
                                   F(block_height_log2),
                                   F(table_offset_x),
                                   F(table_offset_y),
                                   F(reserved),
                                   F_GRID(tables[0], table_height, table_width),
                                   F_GRID(tables[1], table_height, table_width),
                                   F_GRID(tables[2], table_height, table_width),
                                   F_GRID(tables[3], table_height, table_width)};
// The part names must match the member paths in kFields character for character, index brackets
// included. With nine entries ahead of the tables, the stored indices are {9, 10, 11, 12}.
constexpr FieldStack kStacks[] = {
    detail::Stack(kFields, "tables", {"tables[0]", "tables[1]", "tables[2]", "tables[3]"})};
}  // namespace shd

namespace dm {
using R = xo_css_m7_dm_kernel_config;
constexpr FieldLayout kFields[] = {F(fixed_0), F(tuned_0), F(tuned_1), F(tuned_2),
                                   F(tuned_3), F(tuned_4), F(tuned_5), F(tuned_6)};
}  // namespace dm

namespace rgbpp {
using R = xo_css_m7_rgbpp_kernel_config;
// Both colour matrices must hold exactly 3 x 3 = 9 elements and the cds coefficients 2 x 4 = 8.
// The offsets stay unshaped because they are a single row of values.
constexpr FieldLayout kFields[] = {F_SHAPED(F(ccm.matrix), 3, 3),
                                   F(ccm.offsets),
                                   F(gamma.lut),
                                   F(gamma.enable),
                                   F_SHAPED(F(csc.matrix), 3, 3),
                                   F(csc.offsets),
                                   F_SHAPED(F(cds.coeffs), 2, 4),
                                   F(cds.norm_shift)};
}  // namespace rgbpp

namespace yuvp1_b0 {
using R = xo_css_m7_yuvp1_b0_kernel_config;
// The number in a name is not the position in the list: tuned_2 and tuned_3 come after tuned_19.
// Look entries up by name. The two embedded sub-records at the end add 3 and 12 entries to the 31
// of y_ee_nr, which makes 46.
constexpr FieldLayout kFields[] = {
    F(y_ee_nr.tuned_0),  F(y_ee_nr.tuned_1),     F(y_ee_nr.filter_centre), F(y_ee_nr.reserved),
    F(y_ee_nr.tuned_4),  F(y_ee_nr.tuned_5),     F(y_ee_nr.tuned_6),       F(y_ee_nr.tuned_7),
    F(y_ee_nr.tuned_8),  F(y_ee_nr.tuned_9),     F(y_ee_nr.tuned_10),      F(y_ee_nr.tuned_11),
    F(y_ee_nr.tuned_12), F(y_ee_nr.tuned_13),    F(y_ee_nr.tuned_14),      F(y_ee_nr.tuned_15),
    F(y_ee_nr.tuned_16), F(y_ee_nr.tuned_18),    F(y_ee_nr.tuned_19),      F(y_ee_nr.tuned_2),
    F(y_ee_nr.tuned_3),  F(y_ee_nr.reserved_27), F(y_ee_nr.tuned_20),      F(y_ee_nr.tuned_21),
    F(y_ee_nr.tuned_22), F(y_ee_nr.tuned_23),    F(y_ee_nr.tuned_24),      F(y_ee_nr.tuned_25),
    F(y_ee_nr.tuned_26), F(y_ee_nr.tuned_27),    F(y_ee_nr.tuned_28),      YDS_FIELDS(yuvp1_yds),
    CHNR_FIELDS(chnr)};
}  // namespace yuvp1_b0

namespace yuvp2 {
using R = xo_css_m7_yuvp2_kernel_config;
// The table entries are read as s16 and shaped 16 x 2 x 2, so they must amount to 64 values. Read
// them outer axis first: entry 5, row 1, column 0 is element 5 * 4 + 1 * 2 + 0 = 22.
constexpr FieldLayout kFields[] = {
    F(ytm.entries),           F(ytm.ytm_tail),
    YDS_FIELDS(yuvp2_yds),    F(tcc.blend_shift),
    F(tcc.tcc_flag),          F(tcc.blend_weight_0),
    F(tcc.blend_weight_1),    F_SHAPED(F_AS(tcc.macc_table.entries, s16), 16, 2, 2),
    F(tcc.inv_y_lut.entries), F(tcc.gain_pcwl.entries),
    F(tcc.r_sqr_lut.entries)};
}  // namespace yuvp2

namespace yuvp1_c0 {
using R = xo_css_m7_yuvp1_c0_kernel_config;
// The nine units expand to three entries each, so the first plain iefd field stands at index 27.
// The closing yuvp1_yds and chnr lists are the same macros as in yuvp1_b0, so a change to either
// macro alters both records.
constexpr FieldLayout kFields[] = {CU_FIELDS(iefd.cfg_units.cu1),
                                   CU_FIELDS(iefd.cfg_units.cu_ed),
                                   CU_FIELDS(iefd.cfg_units.cu3),
                                   CU_FIELDS(iefd.cfg_units.cu5),
                                   CU_FIELDS(iefd.cfg_units.cu6),
                                   CU_FIELDS(iefd.cfg_units.cu7),
                                   CU_FIELDS(iefd.cfg_units.cu_unsharp),
                                   CU_FIELDS(iefd.cfg_units.cu_radial),
                                   CU_FIELDS(iefd.cfg_units.cu_vssnlm),
                                   F(iefd.tuned_27),
                                   F(iefd.tuned_32),
                                   F(iefd.tuned_45),
                                   F(iefd.tuned_69),
                                   F(iefd.tuned_73),
                                   F(iefd.tuned_36),
                                   F(iefd.tuned_46),
                                   F(iefd.tuned_54),
                                   F(iefd.tuned_47),
                                   F(iefd.tuned_28),
                                   F(iefd.tuned_29),
                                   F(iefd.tuned_30),
                                   F(iefd.tuned_31),
                                   F(iefd.tuned_33),
                                   F(iefd.tuned_34),
                                   F(iefd.tuned_35),
                                   F(iefd.reserved_165),
                                   F(iefd.tuned_37),
                                   F(iefd.tuned_38),
                                   F(iefd.tuned_39),
                                   F(iefd.tuned_40),
                                   F(iefd.tuned_41),
                                   F(iefd.tuned_42),
                                   F(iefd.tuned_43),
                                   F(iefd.tuned_44),
                                   F(iefd.reserved_182),
                                   F(iefd.center_x),
                                   F(iefd.center_y),
                                   F(iefd.center_x_sqr),
                                   F(iefd.center_y_sqr),
                                   F(iefd.radial_shift),
                                   F(iefd.radial_gain),
                                   F(iefd.tuned_70),
                                   F(iefd.tuned_71),
                                   F(iefd.tuned_72),
                                   F(iefd.tuned_63),
                                   F(iefd.tuned_64),
                                   F(iefd.tuned_65),
                                   F(iefd.tuned_66),
                                   F(iefd.tuned_67),
                                   F(iefd.tuned_68),
                                   F(iefd.reserved_210),
                                   F(iefd.tuned_48),
                                   F(iefd.tuned_49),
                                   F(iefd.tuned_50),
                                   F(iefd.tuned_51),
                                   F(iefd.tuned_52),
                                   F(iefd.tuned_53),
                                   YDS_FIELDS(yuvp1_yds),
                                   CHNR_FIELDS(chnr)};
}  // namespace yuvp1_c0

namespace tnr3 {
using R = xo_css_tnr3_kernel_config;
constexpr FieldLayout kFields[] = {F(tuned_0), F(tuned_1), F(tuned_2), F(tuned_3), F(tuned_4), F(tuned_5),
                                   F(knee_y),  F(sigma_y), F(sigma_u), F(sigma_v), F(fixed_20)};
}  // namespace tnr3

namespace dpc {
using R = xo_css_m7_dpc_kernel_config;
// Both tables are presented as flat runs of u32, with no shape or stack, so front ends get them as
// two separate one-dimensional fields.
constexpr FieldLayout kFields[] = {F(dpc_grad_threshold), F(dpc_num_of_dp_gr), F(dpc_num_of_dp_bg),
                                   F_AS(dpc_lut_gr_elems, u32), F_AS(dpc_lut_bg_elems, u32)};
}  // namespace dpc

namespace awb {
using R = xo_css_m7_awb_kernel_config;
constexpr FieldLayout kFields[] = {F(threshold_0), F(threshold_1), F(threshold_2), F(threshold_3),
                                   F(enable),      F(mode),        GRID_FIELDS};
}  // namespace awb

namespace awb_fr {
using R = xo_css_m7_awb_fr_kernel_config;
constexpr FieldLayout kFields[] = {F(coeffs), F(filter_param), F(shift), GRID_FIELDS, F(enable)};
}  // namespace awb_fr

namespace anr {
using R = xo_css_m7_anr_kernel_config;
// Each plane adds six entries: transform[0] fills indices 1 to 6, transform[1] 7 to 12 and
// transform[2] 13 to 18. The planes are not declared as a stack, so they are shown separately
// under their paths.
constexpr FieldLayout kFields[] = {F(tuned_0),
                                   ANR_PLANE_FIELDS(transform[0]),
                                   ANR_PLANE_FIELDS(transform[1]),
                                   ANR_PLANE_FIELDS(transform[2]),
                                   F(reserved_458),
                                   F(center_x),
                                   F(center_y),
                                   F(radial_shift),
                                   F(beta_scale),
                                   F(center_x_sqr),
                                   F(center_y_sqr),
                                   F(pyramid_reg)};
}  // namespace anr

namespace af {
using R = xo_css_m7_af_kernel_config;
constexpr FieldLayout kFields[] = {F(filter1_coeffs), F(filter1_param), F(filter2_coeffs), F(filter2_param),
                                   F(control_0),      F(control_1),     F(control_2),      F(control_3),
                                   F(filter1_shift),  F(filter2_shift), GRID_FIELDS,       F(enable)};
}  // namespace af

namespace ae {
using R = xo_css_m7_ae_kernel_config;
// The weights can precede the entries of their size fields, because a grid keeps the byte offset
// and type of those fields and not their place in this list.
constexpr FieldLayout kFields[] = {F(wb_gains), F_SHAPED(F(conversion_matrix), 4, 4),
                                   F_GRID(weights, grid_height, grid_width), GRID_FIELDS, F(enable)};
}  // namespace ae

namespace xnr3 {
using R = xo_css_xnr3_config;
constexpr FieldLayout kFields[] = {F(tuned_0), F(tuned_1), F(tuned_2),      F(tuned_3),
                                   F(tuned_4), F(tuned_5), F(tuned_6),      F(tuned_7),
                                   F(tuned_8), F(tuned_9), F(denoise_level)};
}  // namespace xnr3

namespace rgbir {
using R = xo_css_m7_rgbir_kernel_config;
constexpr FieldLayout kFields[] = {F(ir_level),
                                   F(grid_height),
                                   F(grid_width),
                                   F_GRID(weight_map_0, grid_height, grid_width),
                                   F_GRID(weight_map_1, grid_height, grid_width),
                                   F_GRID(weight_map_2, grid_height, grid_width),
                                   F(fixed_512)};
// Three parts leave the fourth slot of the index array at 0, which is also the valid index of
// ir_level. Readers must therefore stop at part_count; here the indices in use are {3, 4, 5}.
constexpr FieldStack kStacks[] = {
    detail::Stack(kFields, "weight_maps", {"weight_map_0", "weight_map_1", "weight_map_2"})};
}  // namespace rgbir

namespace vhdr {
using R = xo_vhdr_config;
// The sample curves and offsets stay flat, while the two colour matrices are 3 x 3 and the cds
// coefficients 2 x 4, the same shapes as in rgbpp.
constexpr FieldLayout kFields[] = {F(total_exposure),
                                   F(fixed_8),
                                   F(tuned_0),
                                   F(tuned_1),
                                   F(tuned_2),
                                   F(tuned_3),
                                   F(tuned_4),
                                   F(tuned_5),
                                   F(tuned_6),
                                   F(tuned_7),
                                   F(tuned_8),
                                   F(tuned_9),
                                   F(gamma_samples),
                                   F(tone_map_samples),
                                   F_SHAPED(F(csc_inverse), 3, 3),
                                   F(csc_offsets_neg),
                                   F_SHAPED(F(csc_matrix), 3, 3),
                                   F(csc_offset_0),
                                   F(fixed_4252),
                                   F_SHAPED(F(cds.coeffs), 2, 4),
                                   F(cds.norm_shift)};
}  // namespace vhdr

#undef F
#undef F_AS
#undef F_SHAPED
#undef F_GRID
#undef CHNR_FIELDS
#undef YDS_FIELDS
#undef CU_FIELDS
#undef ANR_PLANE_FIELDS
#undef GRID_FIELDS

}  // namespace

// Each record type's field list, and its stacks.
#define FIELDS_OF(slot)                                                                              \
    template <>                                                                                      \
    RecordFields FieldsOf<slot::R>() {                                                               \
        return RecordFields{slot::kFields, sizeof(slot::kFields) / sizeof(FieldLayout), nullptr, 0}; \
    }
// For namespaces that define kStacks. Using FIELDS_OF for one of them would still compile but
// report no stacks. The returned pointers refer to constexpr arrays of static storage, so they
// stay valid for the whole run; lin, for instance, yields 4 fields and 1 stack.
#define STACKED_FIELDS_OF(slot)                                                                        \
    template <>                                                                                        \
    RecordFields FieldsOf<slot::R>() {                                                                 \
        return RecordFields{slot::kFields, sizeof(slot::kFields) / sizeof(FieldLayout), slot::kStacks, \
                            sizeof(slot::kStacks) / sizeof(FieldStack)};                               \
    }
// The argument is the namespace above, from which the macro takes R, kFields and, here, kStacks.
// FieldsOf has no general definition, so a record type without a line in this list has no field
// list to link against.
STACKED_FIELDS_OF(lin)
STACKED_FIELDS_OF(obgrid)
FIELDS_OF(bnr)
STACKED_FIELDS_OF(shd)
FIELDS_OF(dm)
FIELDS_OF(rgbpp)
FIELDS_OF(yuvp1_b0)
FIELDS_OF(yuvp2)
FIELDS_OF(yuvp1_c0)
FIELDS_OF(tnr3)
FIELDS_OF(dpc)
FIELDS_OF(awb)
FIELDS_OF(awb_fr)
FIELDS_OF(anr)
FIELDS_OF(af)
FIELDS_OF(ae)
FIELDS_OF(xnr3)
STACKED_FIELDS_OF(rgbir)
FIELDS_OF(vhdr)
#undef FIELDS_OF
#undef STACKED_FIELDS_OF

const std::vector<RecordLayout>& AllRecordLayouts() {
    // Built on the first call and not changed afterwards. Initialisation of a function-local
    // static is thread-safe, so concurrent first callers all wait for the one build.
    static const std::vector<RecordLayout> layouts = [] {
        // Pointers are sorted instead of the rows, which leaves the kernel table in its chain
        // order and avoids copying the vector of readers inside each row.
        std::vector<const KernelRecord*> rows;
        for (const KernelRecord& row : KernelRecords()) rows.push_back(&row);
        std::stable_sort(rows.begin(), rows.end(), [](const KernelRecord* a, const KernelRecord* b) {
            // Offsets in zel_output and xo_cp_output are not comparable, so the struct decides
            // first: a row with cp false and place 40 goes before one with cp true and place 0.
            // Within one struct the slot offset decides, and equal offsets keep their table order
            // because the sort is stable.
            return a->cp != b->cp ? b->cp : a->place < b->place;
        });
        std::vector<RecordLayout> all;
        for (const KernelRecord* row : rows) {
            // The call goes through the row's function pointer, so each row of the kernel table
            // must set fields.
            const RecordFields f = row->fields();
            // The values are positional and must follow the member order of RecordLayout. The size
            // comes from the kernel table's row, not from adding up the fields.
            all.push_back(RecordLayout{row->slot, row->type_name, row->size, f.fields, f.count, f.stacks,
                                       f.stack_count});
        }
        return all;
    }();
    return layouts;
}

// The result points into the static list, so it stays valid and the caller must not free it.
const RecordLayout* FindRecordLayout(const std::string& slot) {
    for (const RecordLayout& layout : AllRecordLayouts()) {
        // Compares the text, not the pointers, and is case-sensitive: "lin" finds its record,
        // "LIN" does not.
        if (slot == layout.slot) return &layout;
    }
    return nullptr;
}

}  // namespace velmozel
