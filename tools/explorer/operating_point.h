// SPDX-License-Identifier: Apache-2.0
#pragma once

// The operating point the explorer runs: a scene step's runtime record with the explorer's controls set on
// it. The controls are the inputs a tuning engineer asks "what if" about: gains, exposure time, colour
// temperature, frame use, tuning index, output resolution, the manual controls and the effects.
//
// As JSON (the page's controls):
//   {"step": 0, "frame_use": 0, "tuning_index": 0, "analog_gain": 1.0, "digital_gain": 1.0,
//    "exposure_time": 10000, "color_temperature": 5000, "output_width": 1920, "output_height": 1080,
//    "manual_brightness": 0, "manual_contrast": 0, "manual_hue": 0, "manual_saturation": 0,
//    "manual_sharpness": 0, "effects": 0}
// Every key but "step" may be left out: it then keeps the step's value. Setting a gain or the exposure time
// gives the frame an exposure record, the colour temperature a white-balance record and the output size a
// resolution record (from unit gains, zeros, and an input window of the output size) when the step has none.

#include <nlohmann/json.hpp>
#include <string>

#include "inputs/scene.h"

namespace velmozel::workbench {

// Every control's value in `state` (null for a record the state does not have), with `step`.
nlohmann::ordered_json ControlsOf(const FrameState& state, size_t step);

// Every control, for the page to build its inputs from: [{"key", "label", "group" (the fieldset: "start",
// "exposure", "output", "manual", "effects"), "min", "max", "integer", "step" (of its input), "slider":
// {"min", "max"} (the range a slider covers; absent: a number box alone), "options" (names of the values 0,
// 1, ...; absent: a number), "bits" (names of the bits 0, 1, ... of a set of bits, shown as check boxes),
// "shown" (what the page shows when the step has no record for it)}], in the
// order of ControlsOf.
nlohmann::ordered_json ControlInputs();

// Sets the controls of `controls` (a JSON object, "step" ignored) on `state`. False, with `error` naming the
// control ("analog_gain: expected a number from 0.0625 to 4096"), for an unknown control, a value of the
// wrong type or out of range; `state` is then unchanged.
bool ApplyControls(const nlohmann::json& controls, FrameState& state, std::string& error);

}  // namespace velmozel::workbench
