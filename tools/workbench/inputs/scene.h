// SPDX-License-Identifier: Apache-2.0
#pragma once

// A scene: how the engine is created and the sequence of runtime records it is run with.
//
// The JSON form (examples/scene.json; the README describes every field):
//   {
//     "engine": { "pipe_version": 0, "color_order": 0, "saturation_levels": [4095, 4095, 4095, 4095] },
//     "frames": [
//       { "resolution": {...}, "exposure": {"analog_gain": 1.0}, "awb_results": {...} },
//       { "exposure": {"analog_gain": 2.0}, "repeat": 3 },
//       { "reset": true },
//       { "effects": ["effect_sepia"], "pipes": [{}, {"exposure": {"exposure_time": 40000}}] }
//     ]
//   }
// A frame states only what changes from the previous one: a record given as an object is merged field by
// field into the previous record (a record given for the first time starts from zeros, with unit gains and
// scaling ratios and an identity colour matrix), a record given as null becomes a null pointer, an absent
// record stays as it was. A record never given is a null pointer, as a camera stack would pass it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "velmozel/types.h"

namespace velmozel::workbench {

// An array that the steps of a scene share until one of them replaces it, so a long scene holds each grid
// once.
template <class T>
class SharedArray {
  public:
    SharedArray() = default;
    SharedArray(std::vector<T> values) : values_(std::make_shared<const std::vector<T>>(std::move(values))) {}
    size_t size() const { return values_ ? values_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T* data() const { return empty() ? nullptr : values_->data(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }

  private:
    std::shared_ptr<const std::vector<T>> values_;
};

struct WeightGridValue {
    uint16_t width = 0;
    uint16_t height = 0;
    SharedArray<uint8_t> weights;  // width x height
};

struct ToneCurvesValue {
    uint64_t aux_0 = 0;
    uint64_t aux_1 = 0;
    SharedArray<float> gamma_lut;     // empty: null pointer
    SharedArray<float> tone_map_lut;  // empty: null pointer
};

struct IrWeightValue {
    uint32_t width = 0;
    uint32_t height = 0;
    std::array<SharedArray<uint16_t>, 3> maps;  // width x height each
};

struct ColorParamsValue {
    color_params record{};  // ir_weight stays null here
    std::optional<IrWeightValue> ir_weight;
};

struct ShadingValue {
    uint16_t grid_width = 0;
    uint16_t grid_height = 0;
    uint8_t grid_update = 0;
    std::array<SharedArray<float>, 4> grid;  // grid_width x grid_height each
};

// Static defects as (sensor row, 1-based sensor column) pairs; the runtime array is laid out from them.
struct DefectsValue {
    int32_t max_per_row = 0;
    uint8_t changed = 0;
    SharedArray<std::pair<int32_t, int32_t>> positions;
};

// Everything one runtime record holds, with the records it points to held by value.
struct FrameState {
    int64_t frame_id = 0;
    xo_ume_frame_use frame_use = xo_ume_frame_use_preview;
    int32_t tuning_index = 0;
    std::optional<sensor_frame_params> frame_params;
    std::optional<stream_resolution> resolution;
    std::optional<aux_input_params> aux_input;
    std::optional<exposure_params> exposure;
    std::optional<WeightGridValue> ae_weight_grid;
    std::optional<xo_ume_awb_results> awb_results;
    std::optional<ToneCurvesValue> tone_curves;
    std::optional<ColorParamsValue> color_params;
    std::optional<ShadingValue> shading_params;
    uint32_t aux_value = 0;
    int8_t manual_brightness = 0;
    int8_t manual_contrast = 0;
    int8_t manual_hue = 0;
    int8_t manual_saturation = 0;
    int8_t manual_sharpness = 0;
    uint32_t effects = 0;
    std::optional<xo_rectangle> focus_rect;
    std::optional<DefectsValue> static_defects;
    uint8_t linear_gamma = 0;
    uint8_t copy_main_config = 0;
    uint8_t ull2_enable = 0;
};

// How the engines are created.
struct EngineSetup {
    // Pipe version of each pipe; nullopt: the engine gets no pipe object.
    std::array<std::optional<int32_t>, 2> pipe_version = {{0, 0}};
    bool pipe_version_given = false;
    int pipes = 0;  // 0: not stated (one pipe unless the command line says otherwise)
    std::optional<uint16_t> color_order;
    std::optional<std::array<uint16_t, 4>> saturation_levels;
    uint32_t dump_id = 0;
    int32_t dump_every_frame = 0;
};

struct SceneStep {
    enum class Kind { kFrame, kReset };
    Kind kind = Kind::kFrame;
    int64_t repeat = 1;                 // frames run with this record; frame_id goes up by one each time
    size_t source = 0;                  // position in the scene's "frames" list
    std::string comment;                // the frame's "comment", if any
    std::array<FrameState, 2> pipes{};  // the runtime record of each pipe
};

struct Scene {
    EngineSetup engine;
    std::vector<SceneStep> steps;
};

// Reads a scene from JSON text. False, with `error` set ("line 3, column 7: ..." or
// "frames[2].exposure.analog_gian: unknown field (...)"), when the text is not a valid scene. Never throws.
bool ParseScene(const std::string& text, Scene& out, std::string& error);

// Where a scene stands after the frames read so far: the runtime record of each pipe, and the id the next
// frame takes. The frames of a scene are read onto it one after the other.
struct SceneCursor {
    std::array<FrameState, 2> state{};
    int64_t next_frame_id = 0;
    bool any_frame = false;
};

// Reads one entry of a scene's "frames" list (JSON text) onto `cursor`, as the scene reader reads each: the
// step it makes, every record it states merged into the records before it. `path` names it in errors
// ("frames[3]" makes "frames[3].exposure.analog_gian: unknown field (...)"). False, with `error` set and the
// cursor unchanged, when it is not a valid frame. Never throws.
bool ParseSceneFrame(const std::string& text, const std::string& path, SceneCursor& cursor, SceneStep& out,
                     std::string& error);

// Reads the "engine" part of a scene (JSON text; errors name its fields "engine.color_order"). Never throws.
bool ParseEngineSetup(const std::string& text, EngineSetup& out, std::string& error);

// The scene `velmozel run` runs without --scene: a 1920x1080 preview stream with a gain ramp.
const char* DefaultSceneText();

// Reads the scene file at `path`, or the default scene when `path` is empty. False, with `error` naming the
// file, when it cannot be read or is not a valid scene.
bool LoadScene(const std::string& path, Scene& out, std::string& error);

// The runtime record of one frame, with storage for everything it points to. Not copyable: the record points
// into it.
class RuntimeRecord {
  public:
    explicit RuntimeRecord(const FrameState& state);
    RuntimeRecord(const RuntimeRecord&) = delete;
    RuntimeRecord& operator=(const RuntimeRecord&) = delete;

    const OrlaZelRuntimeParams& rt() const { return rt_; }
    void set_frame_id(int64_t id) { rt_.frame_id = id; }

  private:
    FrameState state_;
    color_params color_{};
    xo_ume_ir_weight_t ir_{};
    weight_grid weights_{};
    tone_curves tone_{};
    shading_params shading_{};
    static_defects defects_{};
    std::vector<int16_t> defect_positions_;
    OrlaZelRuntimeParams rt_{};
};

// The frame-use value for a name ("preview", "still", "video", "continuous"); -1 for an unknown name.
int FrameUseFromName(const std::string& name);

}  // namespace velmozel::workbench
