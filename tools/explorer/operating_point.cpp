// SPDX-License-Identifier: Apache-2.0
#include "operating_point.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>

#include "record_printer.h"

namespace velmozel::workbench {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

namespace {

std::string Range(double lo, double hi) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.10g to %.10g", lo, hi);
    return text;
}

bool ReadInteger(const Json& v, long long lo, long long hi, long long& out) {
    if (!v.is_number_integer()) return false;
    if (v.is_number_unsigned()) {
        const unsigned long long u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(hi)) return false;
        out = static_cast<long long>(u);
        return out >= lo;
    }
    out = v.get<long long>();
    return out >= lo && out <= hi;
}

bool ReadNumber(const Json& v, double lo, double hi, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out) && out >= lo && out <= hi;
}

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

// One control: its name, the range it takes, and how it is set. Integers are exact; gains are floats.
struct Control {
    const char* name;
    double lo;
    double hi;
    bool integer;
    std::function<void(FrameState&, double)> set;
};

const std::vector<Control>& Controls() {
    static const std::vector<Control> controls = {
        {"frame_use", 0, 3, true,
         [](FrameState& s, double v) { s.frame_use = static_cast<xo_ume_frame_use>(static_cast<int>(v)); }},
        {"tuning_index", 0, 65535, true,
         [](FrameState& s, double v) { s.tuning_index = static_cast<int32_t>(v); }},
        {"analog_gain", 0.0625, 4096, false,
         [](FrameState& s, double v) { Exposure(s).analog_gain = static_cast<float>(v); }},
        {"digital_gain", 0.0625, 4096, false,
         [](FrameState& s, double v) { Exposure(s).digital_gain = static_cast<float>(v); }},
        {"exposure_time", 0, std::numeric_limits<int32_t>::max(), true,
         [](FrameState& s, double v) { Exposure(s).exposure_time = static_cast<int32_t>(v); }},
        {"color_temperature", 0, 100000, true,
         [](FrameState& s, double v) { WhiteBalance(s).color_temperature = static_cast<uint32_t>(v); }},
        {"output_width", 16, 16384, true,
         [](FrameState& s, double v) {
             stream_resolution& r = Resolution(s);
             if (r.input_width == 0) r.input_width = static_cast<uint16_t>(v);
             r.output_width = static_cast<uint16_t>(v);
         }},
        {"output_height", 16, 16384, true,
         [](FrameState& s, double v) {
             stream_resolution& r = Resolution(s);
             if (r.input_height == 0) r.input_height = static_cast<uint16_t>(v);
             r.output_height = static_cast<uint16_t>(v);
         }},
        {"manual_brightness", -128, 127, true,
         [](FrameState& s, double v) { s.manual_brightness = static_cast<int8_t>(v); }},
        {"manual_contrast", -128, 127, true,
         [](FrameState& s, double v) { s.manual_contrast = static_cast<int8_t>(v); }},
        {"manual_hue", -128, 127, true,
         [](FrameState& s, double v) { s.manual_hue = static_cast<int8_t>(v); }},
        {"manual_saturation", -128, 127, true,
         [](FrameState& s, double v) { s.manual_saturation = static_cast<int8_t>(v); }},
        {"manual_sharpness", -128, 127, true,
         [](FrameState& s, double v) { s.manual_sharpness = static_cast<int8_t>(v); }},
        {"effects", 0, std::numeric_limits<uint32_t>::max(), true,
         [](FrameState& s, double v) { s.effects = static_cast<uint32_t>(v); }},
    };
    return controls;
}

}  // namespace

OJson ControlsOf(const FrameState& s, size_t step) {
    OJson j = OJson::object();
    j["step"] = step;
    j["frame_use"] = static_cast<int>(s.frame_use);
    j["tuning_index"] = s.tuning_index;
    // Gains as the shortest decimals that read back as the same floats ("1.1", not "1.100000023841858").
    j["analog_gain"] = s.exposure ? FloatToJson(s.exposure->analog_gain) : OJson(nullptr);
    j["digital_gain"] = s.exposure ? FloatToJson(s.exposure->digital_gain) : OJson(nullptr);
    j["exposure_time"] = s.exposure ? OJson(s.exposure->exposure_time) : OJson(nullptr);
    j["color_temperature"] = s.awb_results ? OJson(s.awb_results->color_temperature) : OJson(nullptr);
    j["output_width"] = s.resolution ? OJson(s.resolution->output_width) : OJson(nullptr);
    j["output_height"] = s.resolution ? OJson(s.resolution->output_height) : OJson(nullptr);
    j["manual_brightness"] = s.manual_brightness;
    j["manual_contrast"] = s.manual_contrast;
    j["manual_hue"] = s.manual_hue;
    j["manual_saturation"] = s.manual_saturation;
    j["manual_sharpness"] = s.manual_sharpness;
    j["effects"] = s.effects;
    return j;
}

bool ApplyControls(const Json& controls, FrameState& state, std::string& error) {
    if (!controls.is_object()) {
        error = "the operating point must be a JSON object of controls";
        return false;
    }
    FrameState next = state;
    for (auto it = controls.begin(); it != controls.end(); ++it) {
        if (it.key() == "step") continue;
        const Control* control = nullptr;
        for (const Control& c : Controls()) {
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
