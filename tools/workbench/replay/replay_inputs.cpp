// SPDX-License-Identifier: Apache-2.0
#include "replay/replay_inputs.h"

#include <algorithm>
#include <cstring>

#include "engine/runtime_fields.h"
#include "io/file_io.h"
#include "io/json_input.h"

namespace velmozel::workbench {

namespace {

// Arrays are compared as a runtime dump writes them: a null array is an empty one.
template <class T>
bool SameArray(const T* a, size_t a_size, const T* b, size_t b_size) {
    if (a == nullptr) a_size = 0;
    if (b == nullptr) b_size = 0;
    // The size test comes first, so memcmp runs only on two arrays of equal, nonzero length and
    // never gets a null pointer. The comparison is by bytes: floats 0.0 and -0.0 count as
    // different, and a NaN equals one with the same bits.
    return a_size == b_size && (a_size == 0 || std::memcmp(a, b, a_size * sizeof(T)) == 0);
}

// Two optional records: both null, or both present and equal by `same`.
template <class T, class Same>
bool SameRecord(const T* a, const T* b, Same same) {
    // `same` is called only with both pointers set, so the comparers passed in may dereference
    // their arguments freely.
    if (a == nullptr || b == nullptr) return a == b;
    return same(*a, *b);
}

// A record of plain fields: the same values in every field a runtime dump holds.
template <class R>
bool SameFields(const R& a, const R& b) {
    return SameDumpedFields(RuntimeFieldsOf<R>(), &a, &b);
}

bool SameWeightGrid(const weight_grid& a, const weight_grid& b) {
    // A grid without weights has zero cells whatever width and height it states, so it equals any
    // other grid of zero cells. Widening to size_t first keeps the product from being computed in
    // a narrower type.
    const size_t a_cells = a.weights != nullptr ? size_t{a.width} * a.height : 0;
    const size_t b_cells = b.weights != nullptr ? size_t{b.width} * b.height : 0;
    // Cell counts alone would not do: 4x6 and 6x4 both give 24 cells but lay the weights out
    // differently.
    const bool same_size = a_cells == 0 ? b_cells == 0 : (a.width == b.width && a.height == b.height);
    return same_size && SameArray(a.weights, a_cells, b.weights, b_cells);
}

// The gamma curve only: a runtime dump holds no tone-map curve.
bool SameGamma(const tone_curves& a, const tone_curves& b) {
    // The sizes are signed; clamping at 0 before the cast keeps a size of -1 from turning into a
    // huge unsigned length.
    return SameArray(a.gamma_lut, static_cast<size_t>(std::max(a.gamma_lut_size, 0)), b.gamma_lut,
                     static_cast<size_t>(std::max(b.gamma_lut_size, 0)));
}

bool SameIrWeight(const xo_ume_ir_weight_t& a, const xo_ume_ir_weight_t& b) {
    // The three maps count only together: a record with one or two of them equals a record with
    // none, and its width and height are then ignored.
    const bool a_maps = a.map_0 != nullptr && a.map_1 != nullptr && a.map_2 != nullptr;
    const bool b_maps = b.map_0 != nullptr && b.map_1 != nullptr && b.map_2 != nullptr;
    if (!a_maps || !b_maps) return a_maps == b_maps;
    const size_t cells = size_t{a.width} * a.height;
    return a.width == b.width && a.height == b.height && SameArray(a.map_0, cells, b.map_0, cells) &&
           SameArray(a.map_1, cells, b.map_1, cells) && SameArray(a.map_2, cells, b.map_2, cells);
}

bool SameColor(const color_params& a, const color_params& b) {
    // The weight maps hang off a pointer, so they are compared by content, apart from the plain
    // fields.
    return SameFields(a, b) && SameRecord(a.ir_weight, b.ir_weight, SameIrWeight);
}

bool SameShading(const shading_params& a, const shading_params& b) {
    const bool a_grids = std::all_of(a.grid, a.grid + 4, [](const float* g) { return g != nullptr; });
    const bool b_grids = std::all_of(b.grid, b.grid + 4, [](const float* g) { return g != nullptr; });
    // `grid_update` must match even where neither side has its grids; the dimensions matter only
    // once both sides have all four.
    if (a.grid_update != b.grid_update || a_grids != b_grids) return false;
    if (!a_grids) return true;
    if (a.grid_width != b.grid_width || a.grid_height != b.grid_height) return false;
    const size_t cells = size_t{a.grid_width} * a.grid_height;
    for (size_t g = 0; g < 4; ++g) {
        if (!SameArray(a.grid[g], cells, b.grid[g], cells)) return false;
    }
    return true;
}

}  // namespace

bool LoadDefectsFile(const std::string& path, DefectsValue& out, std::string& error) {
    std::string text;
    if (!ReadFile(path, text, error)) return false;
    // The scene reader is the one reader of a defect list: the file's object is read as the static defects
    // of a one-frame scene, and its errors name the file instead.
    Scene scene;
    try {
        Json doc;
        // A file holding X is parsed as {"frames": [{"static_defects": X}]}, which is why the
        // result is read from the first step's first pipe below.
        doc["frames"] = Json::array({Json::object({{"static_defects", ParseJsonText(text)}})});
        if (!ParseScene(doc.dump(), scene, error)) {
            const std::string within = "frames[0].static_defects";
            const size_t at = error.find(within);
            // For example, "frames[0].static_defects.x" becomes "static_defects.x". A message
            // without that path is kept as it is and gets only the file name in front.
            if (at != std::string::npos) error.replace(at, within.size(), "static_defects");
            error = path + ": " + error;
            return false;
        }
    } catch (const InputError& e) {
        error = path + ": " + e.what();
        return false;
    }
    if (!scene.steps[0].pipes[0].static_defects) {
        error = path + ": a static defect list is an object, not null";
        return false;
    }
    // `out` is written only here, so a failed load leaves the caller's value as it was.
    out = *scene.steps[0].pipes[0].static_defects;
    return true;
}

bool LoadToneMapFile(const std::string& path, SharedArray<float>& out, std::string& error) {
    std::string text;
    if (!ReadFile(path, text, error)) return false;
    try {
        std::vector<float> curve = ReadNumbers<float>(ParseJsonText(text), "tone_map_lut", ReadFloat);
        if (curve.empty()) Fail("tone_map_lut", "a tone-map curve needs at least one value");
        out = SharedArray<float>(std::move(curve));
        return true;
    } catch (const InputError& e) {
        error = path + ": " + e.what();
    }
    return false;
}

// `rt_` starts as a copy of the dump's record, and the pointers not replaced below still lead to
// the dump's own data, so the dump must outlive this record.
ReplayRecord::ReplayRecord(const RunTimeDump& dump, const FrameState& extra) : rt_(dump.rt) {
    // The defect list is laid out over the frame window the dump gives.
    FrameState state = extra;
    // The window in `extra` is dropped even when the dump has none, so a scene's window never
    // stands in for the dump's.
    state.frame_params.reset();
    state.resolution.reset();
    if (dump.rt.frame_params != nullptr) state.frame_params = *dump.rt.frame_params;
    if (dump.rt.resolution != nullptr) state.resolution = *dump.rt.resolution;
    // Kept as a member because `rt_` and `tone_` take values from it that can point into its
    // storage.
    extra_ = std::make_unique<RuntimeRecord>(state);
    const OrlaZelRuntimeParams& e = extra_->rt();

    rt_.static_defects = e.static_defects;
    // A dump without tone curves stays without them, and a tone map in `extra` is then not used.
    // Otherwise the curves are copied into `tone_`, so that the tone map can be replaced without
    // altering the dump.
    if (dump.rt.tone_curves != nullptr) {
        tone_ = *dump.rt.tone_curves;
        if (e.tone_curves != nullptr) {
            tone_.tone_map_lut = e.tone_curves->tone_map_lut;
            tone_.tone_map_lut_size = e.tone_curves->tone_map_lut_size;
        }
        // This points into the object itself, so the record has to stay at its address while `rt_`
        // is in use.
        rt_.tone_curves = &tone_;
    }
    // These three replace the dump's values even when `extra` is a default FrameState; for a dump
    // without a scene step, LackingInputs reports the gamma and ull2 inputs as lacking.
    rt_.linear_gamma = e.linear_gamma;
    rt_.copy_main_config = e.copy_main_config;
    rt_.ull2_enable = e.ull2_enable;
}

// The names are more than display text: SameWindow looks for "frame_params" and "resolution" to
// detect a change of window, and Replay uses them to report each input once.
std::vector<std::string> DifferingInputs(const OrlaZelRuntimeParams& a, const OrlaZelRuntimeParams& b) {
    std::vector<std::string> names;
    auto check = [&](const char* name, bool same) {
        if (!same) names.push_back(name);
    };
    check("frame_use", a.frame_use == b.frame_use);
    check("tuning_index", a.tuning_index == b.tuning_index);
    check("frame_params", SameRecord(a.frame_params, b.frame_params, SameFields<sensor_frame_params>));
    check("resolution", SameRecord(a.resolution, b.resolution, SameFields<stream_resolution>));
    check("aux_input", SameRecord(a.aux_input, b.aux_input, SameFields<aux_input_params>));
    check("exposure", SameRecord(a.exposure, b.exposure, SameFields<exposure_params>));
    check("ae_weight_grid", SameRecord(a.ae_weight_grid, b.ae_weight_grid, SameWeightGrid));
    check("awb_results", SameRecord(a.awb_results, b.awb_results, SameFields<xo_ume_awb_results>));
    check("tone_curves", SameRecord(a.tone_curves, b.tone_curves, SameGamma));
    check("color_params", SameRecord(a.color_params, b.color_params, SameColor));
    check("shading_params", SameRecord(a.shading_params, b.shading_params, SameShading));
    // Fields are checked one at a time, so that each differing field is listed under its own name.
    for (const RuntimeField& f : RuntimeFieldsOf<OrlaZelRuntimeParams>())
        check(f.name, SameDumpedFields(RuntimeFields{&f, 1}, &a, &b));
    check("effects", a.effects == b.effects);
    check("focus_rect", SameRecord(a.focus_rect, b.focus_rect, SameFields<xo_rectangle>));
    return names;
}

}  // namespace velmozel::workbench
