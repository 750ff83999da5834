// SPDX-License-Identifier: Apache-2.0
#include "operating_point.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>

#include "engine/effect_names.h"
#include "engine/frame_use_names.h"
#include "io/json_float.h"
#include "records/record_printer.h"

namespace velmozel::workbench {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

namespace {

// Ten significant digits print the largest bound, 4294967295, in full, where the default six would
// give 4.29497e+09. Small bounds stay short: 0.0625 to 4096.
std::string Range(double lo, double hi) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.10g to %.10g", lo, hi);
    return text;
}

// Accepts JSON integers within [lo, hi]; 1.0 is a float and is refused. `out` may be written even
// when the result is false, so use it only on true.
bool ReadInteger(const Json& v, long long lo, long long hi, long long& out) {
    if (!v.is_number_integer()) return false;
    // Compared as unsigned first, since a value above the signed range would turn negative in the
    // cast and could pass. This needs hi to be at least 0, as it is for the controls. With -128 to
    // 127, 200 is refused here and -5 takes the signed path below.
    if (v.is_number_unsigned()) {
        const unsigned long long u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(hi)) return false;
        out = static_cast<long long>(u);
        return out >= lo;
    }
    out = v.get<long long>();
    return out >= lo && out <= hi;
}

// Integers are accepted as well as fractions, so a gain may be sent as 2 or 2.0.
bool ReadNumber(const Json& v, double lo, double hi, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out) && out >= lo && out <= hi;
}

// Setting a control is what creates its record: a state without one keeps it absent until then.
// The reference points into `s` and is good only as long as that record is.
exposure_params& Exposure(FrameState& s) {
    if (!s.exposure) s.exposure = exposure_params{0, 1.0f, 1.0f, 0, 0, 0, 0};
    return *s.exposure;
}

xo_ume_awb_results& WhiteBalance(FrameState& s) {
    if (!s.awb_results) s.awb_results = xo_ume_awb_results{0, 0, 1.0f, 1.0f, 0, 0.0f};
    return *s.awb_results;
}

stream_resolution& Resolution(FrameState& s) {
    if (!s.resolution) s.resolution = stream_resolution{0, 0, 0, 0, 0, 0, 0};
    return *s.resolution;
}

// How the page shows a control: a slider over [lo, hi] in steps of `step` with a number box, or a number box
// of that step alone (lo = hi = 0), or a list of `options`.
struct Input {
    double lo = 0;
    double hi = 0;
    double step = 1;
    std::vector<std::string> options;  // the value i is named options[i]
    std::vector<std::string> bits;     // a set of bits, check boxes: bit i is named bits[i]
};

// The frame uses as the page lists them: "0 preview", ...
std::vector<std::string> FrameUseOptions() {
    // The position in the list is the value that the page sends, so kFrameUseNames has to run in
    // value order from 0 without gaps.
    std::vector<std::string> options;
    for (const FrameUseName& u : kFrameUseNames) options.push_back(std::to_string(u.value) + " " + u.name);
    return options;
}

// The effect bits by name, lowest first.
std::vector<std::string> EffectBitNames() {
    // Position i names bit i, so kEffectNames has to be in bit order without gaps.
    std::vector<std::string> names;
    for (const EffectName& e : kEffectNames) names.push_back(e.name);
    return names;
}

// One control: its name and label, the group of the page it sits in, the range it takes, how it is read from
// and set on a frame's state, how the page shows it, and what the page shows when the state has no record
// for it (null: the state always has it).
struct Control {
    const char* name;
    const char* label;
    const char* group;
    // Bounds are doubles for integer controls too. The largest is 4294967295, far below 2^53, so
    // none loses precision here or on its way through `set`.
    double lo;
    double hi;
    bool integer;
    std::function<OJson(const FrameState&)> get;
    // Called by ApplyControls after the range check, which is what keeps the narrowing casts in
    // the setters within their types. Widening a range means checking its cast.
    std::function<void(FrameState&, double)> set;
    Input input;
    OJson shown = nullptr;
};

// The one table behind reading, describing and applying controls: a new row is picked up by all
// three functions below, and the row order is the order of their output.
const std::vector<Control>& Controls() {
    // Builds the row of a signed 8-bit field, with that type's full range. The member pointer is
    // captured by value because the rows outlive this call.
    const auto manual = [](const char* name, const char* label, int8_t FrameState::*field) {
        return Control{name,
                       label,
                       "manual",
                       -128,
                       127,
                       true,
                       [field](const FrameState& s) { return OJson(s.*field); },
                       [field](FrameState& s, double v) { s.*field = static_cast<int8_t>(v); },
                       Input{-128, 127, 1, {}, {}}};
    };
    static const std::vector<Control> controls = {
        {"frame_use", "frame use", "start", 0, kFrameUseNameCount - 1, true,
         [](const FrameState& s) { return OJson(static_cast<int>(s.frame_use)); },
         [](FrameState& s, double v) { s.frame_use = static_cast<xo_ume_frame_use>(static_cast<int>(v)); },
         Input{0, 0, 1, FrameUseOptions(), {}}},
        {"tuning_index", "tuning index", "start", 0, 65535, true,
         [](const FrameState& s) { return OJson(s.tuning_index); },
         [](FrameState& s, double v) { s.tuning_index = static_cast<int32_t>(v); }, Input{}},
        // Gains as the shortest decimals that read back as the same floats ("1.1", not "1.100000023841858").
        {"analog_gain", "analog gain", "exposure", 0.0625, 4096, false,
         [](const FrameState& s) {
             return s.exposure ? FloatToJson(s.exposure->analog_gain) : OJson(nullptr);
         },
         [](FrameState& s, double v) { Exposure(s).analog_gain = static_cast<float>(v); },
         Input{1, 64, 0.05, {}, {}}, 1},
        {"digital_gain", "digital gain", "exposure", 0.0625, 4096, false,
         [](const FrameState& s) {
             return s.exposure ? FloatToJson(s.exposure->digital_gain) : OJson(nullptr);
         },
         [](FrameState& s, double v) { Exposure(s).digital_gain = static_cast<float>(v); },
         Input{1, 16, 0.05, {}, {}}, 1},
        {"exposure_time", "exposure time", "exposure", 0, std::numeric_limits<int32_t>::max(), true,
         [](const FrameState& s) { return s.exposure ? OJson(s.exposure->exposure_time) : OJson(nullptr); },
         [](FrameState& s, double v) { Exposure(s).exposure_time = static_cast<int32_t>(v); },
         Input{0, 100000, 100, {}, {}}, 0},
        {"color_temperature", "colour temperature (K)", "exposure", 0, 100000, true,
         [](const FrameState& s) {
             return s.awb_results ? OJson(s.awb_results->color_temperature) : OJson(nullptr);
         },
         [](FrameState& s, double v) { WhiteBalance(s).color_temperature = static_cast<uint32_t>(v); },
         Input{2000, 10000, 50, {}, {}}, 5000},
        {"output_width", "width", "output", 16, 16384, true,
         [](const FrameState& s) {
             return s.resolution ? OJson(s.resolution->output_width) : OJson(nullptr);
         },
         [](FrameState& s, double v) {
             stream_resolution& r = Resolution(s);
             // An input width of 0 takes the output's, so a record created by this control has
             // both equal: 1920 gives 1920 in and 1920 out. A width that the scene already set is
             // kept. The height works the same way.
             if (r.input_width == 0) r.input_width = static_cast<uint16_t>(v);
             r.output_width = static_cast<uint16_t>(v);
         },
         Input{0, 0, 2, {}, {}}, 1920},
        {"output_height", "height", "output", 16, 16384, true,
         [](const FrameState& s) {
             return s.resolution ? OJson(s.resolution->output_height) : OJson(nullptr);
         },
         [](FrameState& s, double v) {
             stream_resolution& r = Resolution(s);
             if (r.input_height == 0) r.input_height = static_cast<uint16_t>(v);
             r.output_height = static_cast<uint16_t>(v);
         },
         Input{0, 0, 2, {}, {}}, 1080},
        manual("manual_brightness", "brightness", &FrameState::manual_brightness),
        manual("manual_contrast", "contrast", &FrameState::manual_contrast),
        manual("manual_hue", "hue", &FrameState::manual_hue),
        manual("manual_saturation", "saturation", &FrameState::manual_saturation),
        manual("manual_sharpness", "sharpness", &FrameState::manual_sharpness),
        {"effects", "effects", "effects", 0, std::numeric_limits<uint32_t>::max(), true,
         [](const FrameState& s) { return OJson(s.effects); },
         [](FrameState& s, double v) { s.effects = static_cast<uint32_t>(v); },
         Input{0, 0, 1, {}, EffectBitNames()}},
    };
    return controls;
}

}  // namespace

// A control whose record is absent comes out as null, which ApplyControls refuses, so nulls must
// be dropped before this object is sent back.
OJson ControlsOf(const FrameState& s, size_t step) {
    OJson j = OJson::object();
    j["step"] = step;
    for (const Control& c : Controls()) j[c.name] = c.get(s);
    return j;
}

OJson ControlInputs() {
    OJson list = OJson::array();
    for (const Control& c : Controls()) {
        OJson j = OJson{{"key", c.name}, {"label", c.label}, {"group", c.group},
                        {"min", c.lo},   {"max", c.hi},      {"integer", c.integer}};
        // The slider may span less than the accepted range: analog gain slides from 1 to 64 but
        // takes 0.0625 to 4096. Width has both ends at 0 and so gets no slider.
        if (c.input.lo < c.input.hi) j["slider"] = OJson{{"min", c.input.lo}, {"max", c.input.hi}};
        j["step"] = c.input.step;
        if (!c.input.options.empty()) j["options"] = c.input.options;
        if (!c.input.bits.empty()) j["bits"] = c.input.bits;
        j["shown"] = c.shown;
        list.push_back(j);
    }
    return list;
}

// All or nothing: the controls are set on a copy that replaces `state` only after the last one
// passes. Controls left out keep their values.
bool ApplyControls(const Json& controls, FrameState& state, std::string& error) {
    if (!controls.is_object()) {
        error = "the operating point must be a JSON object of controls";
        return false;
    }
    FrameState next = state;
    for (auto it = controls.begin(); it != controls.end(); ++it) {
        // The step is part of the same object but is no control; the explorer has already used it
        // to choose the starting state.
        if (it.key() == "step") continue;
        const Control* control = nullptr;
        for (const Control& c : Controls()) {
            // Points into the static table, so it stays valid after the loop.
            if (it.key() == c.name) control = &c;
        }
        if (control == nullptr) {
            error = it.key() + ": unknown control";
            return false;
        }
        double v = 0;
        long long i = 0;
        const bool ok = control->integer ? ReadInteger(it.value(), static_cast<long long>(control->lo),
                                                       static_cast<long long>(control->hi), i)
                                         : ReadNumber(it.value(), control->lo, control->hi, v);
        if (!ok) {
            // Gives, for example, "output_width: expected an integer from 16 to 16384", to which
            // the explorer adds "op." in front.
            error = it.key() + ": expected " + (control->integer ? "an integer" : "a number") + " from " +
                    Range(control->lo, control->hi);
            return false;
        }
        control->set(next, control->integer ? static_cast<double>(i) : v);
    }
    state = next;
    return true;
}

}  // namespace velmozel::workbench
