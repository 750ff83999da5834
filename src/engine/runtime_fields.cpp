// SPDX-License-Identifier: Apache-2.0
#include "engine/runtime_fields.h"

#include <cstring>

namespace {

// The last value is the dumped flag: SameDumpedFields compares only entries made this way.
constexpr RuntimeField Dumped(velmozel::FieldLayout f) {
    return RuntimeField{f.name, f.offset, f.type, f.count, true};
}
// Keeps the field in the list with its offset and type, but SameDumpedFields passes over it.
constexpr RuntimeField NotDumped(velmozel::FieldLayout f) {
    return RuntimeField{f.name, f.offset, f.type, f.count, false};
}
// A field known by another name than its member path.
constexpr RuntimeField Named(const char* name, RuntimeField f) {
    // f is a copy, so only the reported name changes; offset, type, count and the dumped flag stay
    // those of the real member.
    f.name = name;
    return f;
}

// Takes R from the surrounding namespace, so each list must declare it first.
#define D(member) Dumped(VELMOZEL_FIELD(R, member))

namespace frame_params {
using R = sensor_frame_params;
constexpr RuntimeField kFields[] = {D(crop_offset_x), D(crop_offset_y), D(cropped_width), D(cropped_height),
                                    D(h_scaling_num), D(h_scaling_den), D(v_scaling_num), D(v_scaling_den),
                                    D(aux_0),         D(aux_1)};
}  // namespace frame_params

namespace resolution {
using R = stream_resolution;
constexpr RuntimeField kFields[] = {D(input_left),   D(input_top),     D(input_width),   D(input_height),
                                    D(output_width), D(output_height), D(output_padding)};
}  // namespace resolution

namespace aux_input {
using R = aux_input_params;
constexpr RuntimeField kFields[] = {D(value_0), D(value_1), D(flag_0), D(flag_1)};
}  // namespace aux_input

namespace exposure {
using R = exposure_params;
constexpr RuntimeField kFields[] = {D(exposure_time), D(analog_gain), D(digital_gain), D(aux_0),
                                    D(aux_1),         D(aux_flag),    D(aux_2)};
}  // namespace exposure

namespace awb_results {
using R = xo_ume_awb_results;
constexpr RuntimeField kFields[] = {
    D(aux_0), D(aux_1), D(r_per_g), D(b_per_g), D(color_temperature), D(saturation_offset)};
}  // namespace awb_results

namespace color {
using R = color_params;
// The channel array is known simply as "black_level" instead of "black_level.channel". A
// difference in aux_0 alone does not make two records differ in SameDumpedFields.
constexpr RuntimeField kFields[] = {D(color_matrix),      Named("black_level", D(black_level.channel)),
                                    D(aux_floats),        NotDumped(VELMOZEL_FIELD(R, aux_0)),
                                    D(saturation_factor), D(effect_threshold)};
}  // namespace color

namespace focus_rect {
using R = xo_rectangle;
// A dump holds the bottom edge before the right one.
constexpr RuntimeField kFields[] = {D(left), D(top), D(bottom), D(right)};
}  // namespace focus_rect

namespace controls {
using R = OrlaZelRuntimeParams;
// Members of OrlaZelRuntimeParams that are not listed here take no part in a comparison through
// this list.
constexpr RuntimeField kFields[] = {D(aux_value),  D(manual_brightness), D(manual_contrast),
                                    D(manual_hue), D(manual_saturation), D(manual_sharpness)};
}  // namespace controls

#undef D

// Compares by value, with a count of zero giving true.
template <class T>
bool SameElements(const unsigned char* a, const unsigned char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        T x;
        T y;
        // Copying into locals avoids reading a T through a byte pointer, which would depend on
        // alignment and aliasing.
        std::memcpy(&x, a + i * sizeof(T), sizeof(T));
        std::memcpy(&y, b + i * sizeof(T), sizeof(T));
        // With floats, 0.0 equals -0.0, while a NaN differs even from itself.
        if (!(x == y)) return false;
    }
    return true;
}

}  // namespace

// The element count comes from the array, so adding an entry to a list needs no change here.
#define FIELDS_OF(ns)                                                                    \
    template <>                                                                          \
    RuntimeFields RuntimeFieldsOf<ns::R>() {                                             \
        return RuntimeFields{ns::kFields, sizeof(ns::kFields) / sizeof(ns::kFields[0])}; \
    }
FIELDS_OF(frame_params)
FIELDS_OF(resolution)
FIELDS_OF(aux_input)
FIELDS_OF(exposure)
FIELDS_OF(awb_results)
FIELDS_OF(color)
FIELDS_OF(focus_rect)
FIELDS_OF(controls)
#undef FIELDS_OF

bool SameDumpedFields(const RuntimeFields& fields, const void* a, const void* b) {
    using velmozel::ElemType;
    for (const RuntimeField& f : fields) {
        if (!f.dumped) continue;
        // a and b must both point to whole objects of the record type that the list describes,
        // because the offsets are applied unchecked.
        const unsigned char* x = static_cast<const unsigned char*>(a) + f.offset;
        const unsigned char* y = static_cast<const unsigned char*>(b) + f.offset;
        // Only a single float is compared by value. Everything else, float arrays included, is
        // compared byte by byte, so there 0.0 and -0.0 differ and identical NaNs match. Three u16
        // elements compare 3 * 2 = 6 bytes.
        const bool same = f.type == ElemType::f32 && f.count == 1
                              ? SameElements<float>(x, y, f.count)
                              : std::memcmp(x, y, f.count * velmozel::ElemSize(f.type)) == 0;
        if (!same) return false;
    }
    // Also the result when the list has no dumped field at all.
    return true;
}
