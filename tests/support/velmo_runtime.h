// SPDX-License-Identifier: Apache-2.0
#pragma once

// The single-pipe facade's runtime record holding the fields of a full runtime record (the reverse of
// VelmoZel::ConvertRuntimeVelmoToOrla), for code that builds full records and drives the facade.

#include "velmozel/types.h"

inline VelmoZelRuntimeParams ToVelmo(const OrlaZelRuntimeParams& rt) {
    VelmoZelRuntimeParams v{};
    v.frame_id = rt.frame_id;
    v.frame_use = rt.frame_use;
    v.tuning_index = rt.tuning_index;
    v.frame_params = rt.frame_params;
    v.resolution = rt.resolution;
    v.aux_input = rt.aux_input;
    v.exposure = rt.exposure;
    v.ae_weight_grid = rt.ae_weight_grid;
    v.awb_results = rt.awb_results;
    v.tone_curves = rt.tone_curves;
    v.color_params = rt.color_params;
    v.shading_params = rt.shading_params;
    v.aux_value = rt.aux_value;
    v.manual_brightness = rt.manual_brightness;
    v.manual_contrast = rt.manual_contrast;
    v.manual_hue = rt.manual_hue;
    v.manual_saturation = rt.manual_saturation;
    v.manual_sharpness = rt.manual_sharpness;
    v.effects = rt.effects;
    v.focus_rect = rt.focus_rect;
    v.static_defects = rt.static_defects;
    return v;
}
