// SPDX-License-Identifier: Apache-2.0
// The operating points a diff compares the records at: a scene's frames or a grid of gage inputs.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "diff/diff_text.h"
#include "diff/tuning_diff.h"
#include "run/engine_driver.h"
#include "tuned/gage_inputs.h"

namespace velmozel::workbench {

using namespace diff_text;

namespace {

// Builds the scenes whose frames are the points two tunings are compared at. PlanOperatingPoints
// copies a given scene as it is when no grid is asked for; otherwise it takes axes from ParseGrid
// or DefaultGrid, adds the frame uses and tuning indices found in the tunings, and writes one
// scene per pipe version with one frame per combination. Each such frame is a copy of the base
// scene's first frame with the axis inputs overwritten. An axis that reaches the plan holds at
// least one value, which AxisText and the index arithmetic rely on.
struct GridAxis {
    std::string key;  // gain, digital-gain, cct, exposure-time
    std::vector<double> values;
};

// Makes one axis per comma-separated item, in the order given: "gain=1:16:4,cct=3000:6000:2"
// yields gain 1, 6, 11, 16 and cct 3000, 6000. On failure, axes may already hold the earlier
// items.
bool ParseGrid(const std::string& text, std::vector<GridAxis>& axes, std::string& error) {
    size_t start = 0;
    // The bound includes text.size() so that a trailing comma still yields an empty item, which is
    // then refused for lacking "=".
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        start = comma + 1;
        const size_t eq = item.find('=');
        GridAxis axis;
        axis.key = item.substr(0, eq);
        GageInput input;
        if (eq == std::string::npos || !GageInputFromName(axis.key, input)) {
            error = "--grid: \"" + item +
                    "\": expected KEY=FROM:TO:COUNT with KEY gain, digital-gain, cct or exposure-time";
            return false;
        }
        for (const GridAxis& a : axes) {
            if (a.key == axis.key) {
                error = "--grid: " + axis.key + " given twice";
                return false;
            }
        }
        double from = 0;
        double to = 0;
        long long count = 0;
        char tail = 0;
        // The extra %c catches leftover characters: "1:16:4x" converts four fields instead of
        // three and is refused. %lf also accepts inf and nan, hence the finite checks.
        if (std::sscanf(item.c_str() + eq + 1, "%lf:%lf:%lld%c", &from, &to, &count, &tail) != 3 ||
            !std::isfinite(from) || !std::isfinite(to) || count < 1 || count > 10000) {
            error = "--grid: \"" + item + "\": expected KEY=FROM:TO:COUNT with a COUNT of 1 to 10000 points";
            return false;
        }
        // A count of 1 takes FROM alone, which avoids dividing by zero; FROM may exceed TO, giving
        // falling values.
        for (long long i = 0; i < count; ++i)
            axis.values.push_back(count == 1 ? from
                                             : from + (to - from) * static_cast<double>(i) /
                                                          static_cast<double>(count - 1));
        axes.push_back(std::move(axis));
        if (comma == text.size()) break;
    }
    return true;
}

// The default grid: per gage input the tunings' gages read, their nodes and the midpoints between them.
std::vector<GridAxis> DefaultGrid(const DiffTuning& a, const DiffTuning& b) {
    // The set sorts the nodes and merges duplicates across both tunings: 1, 4 in one and 1, 8 in
    // the other become 1, 4, 8.
    std::map<std::string, std::set<double>> nodes;
    for (const DiffTuning* t : {&a, &b}) {
        for (const tuning::Record& r : t->container.records) {
            const auto* cpf = std::get_if<tuning::CpfRecord>(&r);
            if (cpf == nullptr) continue;
            for (const tuning::Section& s : cpf->sections) {
                for (const tuning::Gage& g : s.gages) {
                    const GageType* type = GageTypeOf(g.gage_type);
                    if (type == nullptr) continue;
                    const char* key = nullptr;
                    switch (type->source) {
                        case GageSource::kAnalogGain:
                        // Total-gain nodes share the gain axis, so the default grid has no
                        // digital-gain axis and leaves that input as the base frame has it.
                        case GageSource::kTotalGain:
                            key = "gain";
                            break;
                        case GageSource::kColourTemperature:
                            key = "cct";
                            break;
                        case GageSource::kExposureTime:
                            key = "exposure-time";
                            break;
                        case GageSource::kConstant:
                            break;
                    }
                    if (key == nullptr) continue;
                    for (double v : g.nodes)
                        if (std::isfinite(v)) nodes[key].insert(v);
                }
            }
        }
    }
    std::vector<GridAxis> axes;
    // This fixed order is also the nesting order of the grid: the last axis present varies
    // fastest.
    for (const char* key : {"gain", "cct", "exposure-time"}) {
        auto it = nodes.find(key);
        if (it == nodes.end()) continue;
        GridAxis axis;
        axis.key = key;
        for (double v : it->second) {
            // The last value pushed is the previous node, so nodes 1, 4, 8 become 1, 2.5, 4, 6, 8.
            if (!axis.values.empty()) axis.values.push_back((axis.values.back() + v) / 2);
            axis.values.push_back(v);
        }
        axes.push_back(std::move(axis));
    }
    return axes;
}

std::string AxisText(const GridAxis& a) {
    return a.key + " " + Number(a.values.front()) + " .. " + Number(a.values.back()) + " (" +
           Plural(a.values.size(), "point") + ")";
}

}  // namespace

// The base for a grid when no scene is given: inputs without an axis keep these values, while the
// pipe version is replaced for each planned scene.
const char* DiffBaseSceneText() {
    return R"({
  "engine": {"pipe_version": 1, "color_order": 0, "saturation_levels": [1023, 1023, 1023, 1023]},
  "frames": [{
    "frame_params": {"cropped_width": 1920, "cropped_height": 1080,
                     "h_scaling_num": 1, "h_scaling_den": 1, "v_scaling_num": 1, "v_scaling_den": 1},
    "resolution": {"input_width": 1920, "input_height": 1080, "output_width": 1920, "output_height": 1080},
    "exposure": {"exposure_time": 10000, "analog_gain": 1.0, "digital_gain": 1.0},
    "awb_results": {"r_per_g": 0.52, "b_per_g": 0.61, "color_temperature": 5000},
    "color_params": {"color_matrix": [[1.62, -0.45, -0.17], [-0.28, 1.51, -0.23], [0.02, -0.58, 1.56]],
                     "black_level": [64, 64, 64, 64], "saturation_factor": 1.0, "effect_threshold": 0.5},
    "ae_weight_grid": {"width": 16, "height": 12, "weights": 1},
    "focus_rect": {"left": 800, "top": 400, "right": 1120, "bottom": 680}
  }]
})";
}

bool PlanOperatingPoints(const DiffTuning& old_t, const DiffTuning& new_t, const DiffPoints& points,
                         std::vector<Scene>& out, std::string& source, std::string& error) {
    out.clear();
    // A scene given along with a grid is not replayed; it only supplies the engine settings, the
    // pipe version and the base frame.
    if (points.scene != nullptr && points.grid.empty()) {
        out.push_back(*points.scene);
        source =
            "the frames of " + (points.scene_name.empty() ? std::string("the scene") : points.scene_name);
        return true;
    }
    Scene builtin;
    const Scene* scene = points.scene;
    if (scene == nullptr) {
        if (!ParseScene(DiffBaseSceneText(), builtin, error)) return false;
        scene = &builtin;
    }
    std::vector<GridAxis> axes;
    if (!points.grid.empty()) {
        if (!ParseGrid(points.grid, axes, error)) return false;
        source = "grid: ";
    } else {
        axes = DefaultGrid(old_t, new_t);
        source = "default grid: ";
    }
    // The frame uses and tuning indices the tunings hold.
    int tuning_indices = 1;
    bool own_still = false;
    // The index range covers the side with more CPF records, so 2 and 3 records give indices 0 to
    // 2, and it is at least one. Still frames are added only if some record's second use entry
    // differs from its first.
    for (const DiffTuning* t : {&old_t, &new_t}) {
        int n = 0;
        for (const tuning::Record& r : t->container.records) {
            const auto* cpf = std::get_if<tuning::CpfRecord>(&r);
            if (cpf == nullptr) continue;
            ++n;
            own_still = own_still || cpf->use[1] != cpf->use[0];
        }
        tuning_indices = std::max(tuning_indices, n);
    }
    std::vector<int> uses = {xo_ume_frame_use_preview};
    if (own_still) uses.push_back(xo_ume_frame_use_still);
    // The pipe versions: the scene's, or every form of the chain this library runs.
    std::vector<int32_t> pipe_versions;
    if (points.scene != nullptr) {
        // Only the first pipe's version is read, 0 when unset, and it is then applied to both
        // pipes.
        pipe_versions.push_back(scene->engine.pipe_version[0] ? *scene->engine.pipe_version[0] : 0);
    } else {
        pipe_versions = {ISPPipe::pipe_ver_b0, ISPPipe::pipe_ver_c0};
        if (std::string(LibraryName()) == "vek") pipe_versions.push_back(ISPPipe::pipe_ver_c0_vhdr);
    }

    const SceneStep* base = nullptr;
    for (const SceneStep& s : scene->steps) {
        if (s.kind == SceneStep::Kind::kFrame) {
            base = &s;
            break;
        }
    }
    if (base == nullptr) {
        error = "the scene has no frame to lay the grid on";
        return false;
    }
    // Points per pipe version: axes of 5 and 3 values with 2 uses and 2 indices make 60. The limit
    // is checked before any frame is copied and counts all versions together.
    size_t total = uses.size() * static_cast<size_t>(tuning_indices);
    for (const GridAxis& a : axes) total *= a.values.size();
    if (total * pipe_versions.size() > 1000000) {
        error =
            "--grid: " + std::to_string(total * pipe_versions.size()) + " operating points; at most 1000000";
        return false;
    }
    for (size_t k = 0; k < axes.size(); ++k) source += (k == 0 ? "" : " x ") + AxisText(axes[k]);
    if (axes.empty()) source += "one point";
    source += std::string(", frame use") + (uses.size() > 1 ? "s preview and still" : " preview") +
              ", tuning_index 0" + (tuning_indices > 1 ? " .. " + std::to_string(tuning_indices - 1) : "") +
              ", pipe version" + (pipe_versions.size() > 1 ? "s " : " ");
    for (size_t k = 0; k < pipe_versions.size(); ++k)
        source += (k == 0 ? "" : ", ") + std::to_string(pipe_versions[k]);

    for (int32_t pv : pipe_versions) {
        Scene grid;
        grid.engine = scene->engine;
        grid.engine.pipe_version = {{pv, pv}};
        grid.engine.dump_id = 0;
        grid.engine.dump_every_frame = 0;
        for (size_t i = 0; i < total; ++i) {
            SceneStep step = *base;
            step.repeat = 1;
            step.source = i;
            step.comment.clear();
            // The point number is read as mixed-radix digits: last axis lowest, then earlier axes,
            // tuning index and frame use. With gain of 3 values, cct of 2 and 2 indices, point 9
            // takes cct value 1, gain value 1, tuning index 1 and the first use.
            size_t rest = i;
            for (FrameState& st : step.pipes) st.frame_id = static_cast<int64_t>(i);
            for (size_t k = axes.size(); k-- > 0;) {
                const double v = axes[k].values[rest % axes[k].values.size()];
                rest /= axes[k].values.size();
                GageInput input;
                GageInputFromName(axes[k].key, input);
                for (FrameState& st : step.pipes) {
                    // Starting from the pipe's current exposure and white balance keeps what an
                    // earlier pass of this loop set, so gain and exposure-time axes can both apply
                    // to one frame.
                    GageInputs in;
                    if (st.exposure) in.exposure = *st.exposure;
                    if (st.awb_results) in.awb = *st.awb_results;
                    in.Set(input, v);
                    // Only the group the input belongs to is written back, so a gain axis does not
                    // add white balance results to a frame that had none.
                    if (input == GageInput::kCct) {
                        st.awb_results = in.awb;
                    } else {
                        st.exposure = in.exposure;
                    }
                }
            }
            const int ti = static_cast<int>(rest % static_cast<size_t>(tuning_indices));
            rest /= static_cast<size_t>(tuning_indices);
            for (FrameState& st : step.pipes) {
                st.tuning_index = ti;
                // The index and use digits have been divided out in turn, so what remains selects
                // the use; preview fills the first half of the frames when still is present.
                st.frame_use = static_cast<xo_ume_frame_use>(uses[rest % uses.size()]);
            }
            grid.steps.push_back(std::move(step));
        }
        out.push_back(std::move(grid));
    }
    return true;
}

}  // namespace velmozel::workbench
