// SPDX-License-Identifier: Apache-2.0
#include "inputs/scene.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/effect_names.h"
#include "engine/frame_use_names.h"
#include "engine/runtime_fields.h"
#include "io/file_io.h"
#include "io/json_input.h"

namespace velmozel::workbench {

namespace {

// Rows of a static defect list that may name a sensor row; the window's rows are 16-bit sums.
constexpr int32_t kMaxDefectRow = 3 * 65535;
// The defect tables keep at most 70 defects per row; a row of the list may hold a few more.
constexpr int32_t kMaxDefectsPerRow = 128;

// The effect bits by the names a scene gives them ("effect_blue", ...).
const std::map<std::string, uint32_t>& EffectBits() {
    // Built on the first call and kept, so later calls return the same map. A std::map keeps its
    // keys sorted, so the list of known names in ReadEffects' error comes out in alphabetical
    // order.
    static const std::map<std::string, uint32_t> bits = [] {
        std::map<std::string, uint32_t> m;
        for (const EffectName& e : kEffectNames) m[std::string("effect_") + e.name] = e.bit;
        return m;
    }();
    return bits;
}

// Reads a field of the object into `dst` by the destination's type, when the field is present.
template <class T>
void Field(JsonObject& o, const char* key, T& dst) {
    // An absent key leaves `dst` as it was. Merging rests on this: a field the frame does not
    // state keeps the value of the frame before.
    const Json* v = o.Get(key);
    if (v == nullptr) return;
    if constexpr (std::is_same<T, float>::value) {
        dst = ReadFloat(*v, o.PathOf(key));
    } else if constexpr (std::is_same<T, uint64_t>::value) {
        // A u64 is read through a signed 64-bit range, so values above INT64_MAX are refused
        // rather than wrapped.
        dst = static_cast<uint64_t>(ReadInteger(*v, o.PathOf(key), 0, INT64_MAX, "u64"));
    } else {
        dst = ReadInt<T>(*v, o.PathOf(key));
    }
}

// Takes a number (the mask itself), one name, or a list that may mix both, whose entries are ORed
// together. The result replaces the earlier mask instead of adding to it, so an empty list gives 0
// and switches the effects of the frame before off.
uint32_t ReadEffects(const Json& v, const std::string& path) {
    auto bit_of = [&](const Json& name, const std::string& p) -> uint32_t {
        const std::string s = ReadString(name, p);
        auto it = EffectBits().find(s);
        if (it == EffectBits().end()) {
            std::string known;
            for (const auto& e : EffectBits()) known += (known.empty() ? "" : ", ") + e.first;
            Fail(p, "unknown effect \"" + s + "\" (known: " + known + ")");
        }
        return it->second;
    };
    // A number is taken as it stands, without a comparison with the named bits; only names are
    // looked up.
    if (v.is_number()) return ReadInt<uint32_t>(v, path);
    if (v.is_string()) return bit_of(v, path);
    const Json& a = ReadArray(v, path);
    uint32_t bits = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string p = IndexPath(path, i);
        bits |= a[i].is_number() ? ReadInt<uint32_t>(a[i], p) : bit_of(a[i], p);
    }
    return bits;
}

// A name has to be in the table of frame uses, and the error lists the known ones. A number is
// cast as given, so a scene can also state a value that has no name.
xo_ume_frame_use ReadFrameUse(const Json& v, const std::string& path) {
    if (v.is_string()) {
        const int use = FrameUseFromName(v.get<std::string>());
        if (use < 0) {
            std::string known;
            for (const FrameUseName& u : kFrameUseNames)
                known += (known.empty() ? "" : ", ") + std::string(u.name);
            Fail(path, "unknown frame use \"" + v.get<std::string>() + "\" (known: " + known + ")");
        }
        return static_cast<xo_ume_frame_use>(use);
    }
    return static_cast<xo_ume_frame_use>(ReadInt<int32_t>(v, path));
}

// A record given as an object is merged into the previous one (or into `initial`); null clears it.
template <class T, class Apply>
void MergeRecord(const Json& v, const std::string& path, std::optional<T>& target, const T& initial,
                 Apply apply) {
    // Null drops the whole record, including what earlier frames merged into it. An object in a
    // later frame then starts from `initial` again, not from the values before the null.
    if (v.is_null()) {
        target.reset();
        return;
    }
    // `initial` counts only while there is no record. With an exposure of analog_gain 2.0 in
    // place, {"digital_gain": 1.5} keeps the 2.0; without one, analog_gain starts at the initial
    // 1.0.
    if (!target) target = initial;
    JsonObject o(v, path);
    apply(o, *target);
    o.Finish();
}

// Reads one element of the given type from `v` into `at`.
void ReadElement(const Json& v, const std::string& path, velmozel::ElemType type, unsigned char* at) {
    // Copies exactly as many bytes as the value's type has, so each case below must read the C++
    // type that matches its ElemType: a wider one would overwrite the neighbouring field. memcpy
    // also spares `at` any need to be aligned.
    auto store = [&](auto value) { std::memcpy(at, &value, sizeof value); };
    switch (type) {
        case velmozel::ElemType::u8:
            return store(ReadInt<uint8_t>(v, path));
        case velmozel::ElemType::s8:
            return store(ReadInt<int8_t>(v, path));
        case velmozel::ElemType::u16:
            return store(ReadInt<uint16_t>(v, path));
        case velmozel::ElemType::s16:
            return store(ReadInt<int16_t>(v, path));
        case velmozel::ElemType::u32:
            return store(ReadInt<uint32_t>(v, path));
        case velmozel::ElemType::s32:
            return store(ReadInt<int32_t>(v, path));
        case velmozel::ElemType::f32:
            return store(ReadFloat(v, path));
    }
}

// Reads the fields of a runtime record that the object states, by the record's field table: a scalar as a
// number, an array as a list of exactly its count. `skip` names a field read otherwise.
void ApplyFields(JsonObject& o, const RuntimeFields& fields, void* record, const char* skip = nullptr) {
    // The walk goes over the record's field table, not over the object's keys, so a field the
    // object leaves out keeps its bytes in the record.
    for (const RuntimeField& f : fields) {
        if (skip != nullptr && std::strcmp(f.name, skip) == 0) continue;
        const Json* v = o.Get(f.name);
        if (v == nullptr) continue;
        unsigned char* at = static_cast<unsigned char*>(record) + f.offset;
        const std::string path = o.PathOf(f.name);
        if (f.count == 1) {
            ReadElement(*v, path, f.type, at);
            continue;
        }
        // An array is replaced whole: a list of another length than the field's count is an error,
        // never a partial update. Element i lands i element sizes after the field's offset, for an
        // s16 field at offset 8 element 3 at byte 14.
        const Json& a = ReadArray(*v, path, f.count);
        for (size_t i = 0; i < f.count; ++i)
            ReadElement(a[i], IndexPath(path, i), f.type, at + i * velmozel::ElemSize(f.type));
    }
}

// Gives ApplyFields the shape MergeRecord expects of its `apply`, for records that a field table
// describes in full. Records with arrays of variable size have their own functions below.
template <class R>
void ApplyRecord(JsonObject& o, R& r) {
    ApplyFields(o, RuntimeFieldsOf<R>(), &r);
}

// The sizes come before the weights, because the expected count is taken from the merged width and
// height: a frame may state new weights alone and they are measured against the size already
// there. The cast to size_t comes before the multiplication, as two 16-bit values promoted to int
// can overflow it.
void ApplyWeightGrid(JsonObject& o, WeightGridValue& r) {
    Field(o, "width", r.width);
    Field(o, "height", r.height);
    if (const Json* v = o.Get("weights"))
        r.weights = ReadNumbers<uint8_t>(*v, o.PathOf("weights"), ReadInt<uint8_t>,
                                         static_cast<size_t>(r.width) * r.height);
}

// The two tables have no stated size, so a list of any length is taken and its length becomes the
// size handed to the engine. Null empties one table and leaves the rest of the record alone, while
// null for tone_curves itself drops the record.
void ApplyToneCurves(JsonObject& o, ToneCurvesValue& r) {
    Field(o, "aux_0", r.aux_0);
    Field(o, "aux_1", r.aux_1);
    if (const Json* v = o.Get("gamma_lut"))
        r.gamma_lut =
            v->is_null() ? SharedArray<float>() : ReadNumbers<float>(*v, o.PathOf("gamma_lut"), ReadFloat);
    if (const Json* v = o.Get("tone_map_lut"))
        r.tone_map_lut =
            v->is_null() ? SharedArray<float>() : ReadNumbers<float>(*v, o.PathOf("tone_map_lut"), ReadFloat);
}

// Each map can be replaced by itself, the others staying shared with the step before. Width and
// height must be read first, since they fix the count every stated map has to have.
void ApplyIrWeight(JsonObject& o, IrWeightValue& r) {
    Field(o, "width", r.width);
    Field(o, "height", r.height);
    static const char* const kMaps[3] = {"map_0", "map_1", "map_2"};
    const size_t cells = static_cast<size_t>(r.width) * r.height;
    for (int m = 0; m < 3; ++m) {
        if (const Json* v = o.Get(kMaps[m])) {
            r.maps[m] = ReadNumbers<uint16_t>(*v, o.PathOf(kMaps[m]), ReadInt<uint16_t>, cells);
        }
    }
}

void ApplyColorParams(JsonObject& o, ColorParamsValue& r) {
    color_params& c = r.record;
    if (const Json* v = o.Get("color_matrix")) {
        // Three rows of three, or nine values row by row.
        const std::string path = o.PathOf("color_matrix");
        const Json& a = ReadArray(*v, path);
        // Nine entries are the flat form: entry 5 goes to row 5 / 3 = 1, column 5 % 3 = 2. Any
        // other length has to be the nested form.
        if (a.size() == 9) {
            for (size_t i = 0; i < 9; ++i) c.color_matrix[i / 3][i % 3] = ReadFloat(a[i], IndexPath(path, i));
        } else {
            // Called only for its length check, hence the unused result: a list of neither nine
            // nor three entries ends here, before a[row] is indexed.
            ReadArray(*v, path, 3);
            for (size_t row = 0; row < 3; ++row) {
                const std::string rp = IndexPath(path, row);
                const Json& ra = ReadArray(a[row], rp, 3);
                for (size_t col = 0; col < 3; ++col)
                    c.color_matrix[row][col] = ReadFloat(ra[col], IndexPath(rp, col));
            }
        }
    }
    // The matrix is left out here because ApplyFields reads an array field as a flat list only and
    // would refuse the nested form accepted above.
    ApplyFields(o, RuntimeFieldsOf<color_params>(), &c, "color_matrix");
    // A merge within the merge: null here removes just the IR weights, and an object changes only
    // the maps or sizes it states, while the other colour fields stay.
    if (const Json* v = o.Get("ir_weight"))
        MergeRecord(*v, o.PathOf("ir_weight"), r.ir_weight, {}, ApplyIrWeight);
}

// Grid sizes are read before the grids for the same reason as in ApplyWeightGrid. The four grids
// can be replaced only together, because "grid" has to be a list of exactly four; to change one, a
// frame repeats the other three.
void ApplyShading(JsonObject& o, ShadingValue& r) {
    Field(o, "grid_width", r.grid_width);
    Field(o, "grid_height", r.grid_height);
    Field(o, "grid_update", r.grid_update);
    if (const Json* v = o.Get("grid")) {
        const std::string path = o.PathOf("grid");
        const Json& a = ReadArray(*v, path, 4);
        const size_t cells = static_cast<size_t>(r.grid_width) * r.grid_height;
        for (size_t g = 0; g < 4; ++g)
            r.grid[g] = ReadNumbers<float>(a[g], IndexPath(path, g), ReadFloat, cells);
    }
}

// A stated list replaces the earlier one instead of adding to it. Columns start at 1 because
// RuntimeRecord fills unused slots with 0, and end at 32767 because it stores them as int16_t; a
// wider range here would make its cast lose values.
void ApplyDefects(JsonObject& o, DefectsValue& r) {
    Field(o, "max_per_row", r.max_per_row);
    Field(o, "changed", r.changed);
    if (const Json* v = o.Get("positions")) {
        const std::string path = o.PathOf("positions");
        const Json& a = ReadArray(*v, path);
        std::vector<std::pair<int32_t, int32_t>> positions;
        for (size_t i = 0; i < a.size(); ++i) {
            const std::string p = IndexPath(path, i);
            const Json& pair = ReadArray(a[i], p, 2);
            const int32_t row =
                static_cast<int32_t>(ReadInteger(pair[0], IndexPath(p, 0), 0, kMaxDefectRow, "a row"));
            const int32_t col =
                static_cast<int32_t>(ReadInteger(pair[1], IndexPath(p, 1), 1, 32767, "a column"));
            positions.emplace_back(row, col);
        }
        r.positions = std::move(positions);
    }
}

// A colour record given for the first time starts from the identity colour matrix.
ColorParamsValue InitialColorParams() {
    ColorParamsValue c;
    for (int i = 0; i < 3; ++i) c.record.color_matrix[i][i] = 1.0f;
    return c;
}

// The fields every frame and every per-pipe part may state.
void ApplyRuntimeFields(JsonObject& o, FrameState& s) {
    // Used twice per pipe: with the frame's own object, then with the pipe's entry of "pipes", if
    // there is one. Both calls merge into the same state, so whatever is applied later wins field
    // by field.
    if (const Json* v = o.Get("frame_use")) s.frame_use = ReadFrameUse(*v, o.PathOf("frame_use"));
    Field(o, "tuning_index", s.tuning_index);
    // The starting values are given by position, here and for the exposure below, so they must
    // follow the order of the struct's members. They matter only when the record is given for the
    // first time or again after a null.
    if (const Json* v = o.Get("frame_params"))
        MergeRecord(*v, o.PathOf("frame_params"), s.frame_params,
                    sensor_frame_params{0, 0, 0, 0, 1, 1, 1, 1, 0, 0}, ApplyRecord<sensor_frame_params>);
    if (const Json* v = o.Get("resolution"))
        MergeRecord(*v, o.PathOf("resolution"), s.resolution, stream_resolution{},
                    ApplyRecord<stream_resolution>);
    if (const Json* v = o.Get("aux_input"))
        MergeRecord(*v, o.PathOf("aux_input"), s.aux_input, aux_input_params{},
                    ApplyRecord<aux_input_params>);
    if (const Json* v = o.Get("exposure"))
        MergeRecord(*v, o.PathOf("exposure"), s.exposure, exposure_params{0, 1.0f, 1.0f, 0, 0, 0, 0},
                    ApplyRecord<exposure_params>);
    if (const Json* v = o.Get("ae_weight_grid"))
        MergeRecord(*v, o.PathOf("ae_weight_grid"), s.ae_weight_grid, WeightGridValue{}, ApplyWeightGrid);
    if (const Json* v = o.Get("awb_results"))
        MergeRecord(*v, o.PathOf("awb_results"), s.awb_results, xo_ume_awb_results{},
                    ApplyRecord<xo_ume_awb_results>);
    if (const Json* v = o.Get("tone_curves"))
        MergeRecord(*v, o.PathOf("tone_curves"), s.tone_curves, ToneCurvesValue{}, ApplyToneCurves);
    if (const Json* v = o.Get("color_params"))
        MergeRecord(*v, o.PathOf("color_params"), s.color_params, InitialColorParams(), ApplyColorParams);
    if (const Json* v = o.Get("shading_params"))
        MergeRecord(*v, o.PathOf("shading_params"), s.shading_params, ShadingValue{}, ApplyShading);
    Field(o, "aux_value", s.aux_value);
    Field(o, "manual_brightness", s.manual_brightness);
    Field(o, "manual_contrast", s.manual_contrast);
    Field(o, "manual_hue", s.manual_hue);
    Field(o, "manual_saturation", s.manual_saturation);
    Field(o, "manual_sharpness", s.manual_sharpness);
    if (const Json* v = o.Get("effects")) s.effects = ReadEffects(*v, o.PathOf("effects"));
    if (const Json* v = o.Get("focus_rect"))
        MergeRecord(*v, o.PathOf("focus_rect"), s.focus_rect, xo_rectangle{}, ApplyRecord<xo_rectangle>);
    if (const Json* v = o.Get("static_defects"))
        MergeRecord(*v, o.PathOf("static_defects"), s.static_defects, DefectsValue{}, ApplyDefects);
    if (const Json* v = o.Get("linear_gamma")) s.linear_gamma = ReadFlag(*v, o.PathOf("linear_gamma"));
    if (const Json* v = o.Get("copy_main_config"))
        s.copy_main_config = ReadFlag(*v, o.PathOf("copy_main_config"));
    if (const Json* v = o.Get("ull2_enable")) s.ull2_enable = ReadFlag(*v, o.PathOf("ull2_enable"));
}

// Checks that the arrays of the merged record match the sizes the record states.
void CheckSizes(const FrameState& s, const std::string& path) {
    // Runs on the merged state because the reading functions check an array only in the frame that
    // states it. After a 4 x 3 grid with 12 weights, a frame stating just "width": 5 passes them
    // but is stopped here, as 5 x 3 asks for 15.
    auto check = [&](size_t have, size_t want, const std::string& where, const char* what) {
        if (have != want)
            Fail(where, std::string(what) + " holds " + std::to_string(have) +
                            " values where its size says " + std::to_string(want));
    };
    if (s.ae_weight_grid)
        check(s.ae_weight_grid->weights.size(),
              static_cast<size_t>(s.ae_weight_grid->width) * s.ae_weight_grid->height,
              FieldPath(path, "ae_weight_grid"), "weights (width x height)");
    if (s.shading_params) {
        const ShadingValue& sh = *s.shading_params;
        for (size_t g = 0; g < 4; ++g)
            check(sh.grid[g].size(), static_cast<size_t>(sh.grid_width) * sh.grid_height,
                  IndexPath(FieldPath(path, "shading_params.grid"), g), "grid (grid_width x grid_height)");
    }
    // A map never stated counts as 0 values, so a first ir_weight with a size other than zero has
    // to bring all three maps. The same holds for the weights and the shading grids.
    if (s.color_params && s.color_params->ir_weight) {
        const IrWeightValue& ir = *s.color_params->ir_weight;
        for (size_t m = 0; m < 3; ++m)
            check(ir.maps[m].size(), static_cast<size_t>(ir.width) * ir.height,
                  FieldPath(path, "color_params.ir_weight.map_" + std::to_string(m)), "map (width x height)");
    }
    if (s.static_defects) {
        const DefectsValue& d = *s.static_defects;
        const std::string where = FieldPath(path, "static_defects");
        // RuntimeRecord casts this value to size_t and multiplies it by the number of rows, so a
        // negative one would turn into a huge allocation.
        if (d.max_per_row < 0 || d.max_per_row > kMaxDefectsPerRow)
            Fail(FieldPath(where, "max_per_row"), "value " + std::to_string(d.max_per_row) +
                                                      " is out of range (0.." +
                                                      std::to_string(kMaxDefectsPerRow) + ")");
        // Counts the entries of each row, repeated positions included. With max_per_row 2 the
        // third entry of a row makes 3 > 2 and fails. RuntimeRecord relies on this limit: it does
        // not check again when it fills a row's slots, and one entry too many would run into the
        // next row.
        std::map<int32_t, int32_t> per_row;
        for (const auto& p : d.positions) {
            if (++per_row[p.first] > d.max_per_row)
                Fail(FieldPath(where, "positions"), "row " + std::to_string(p.first) +
                                                        " holds more than max_per_row (" +
                                                        std::to_string(d.max_per_row) + ") defects");
        }
    }
}

void ParseEngine(const Json& v, EngineSetup& e) {
    JsonObject o(v, "engine");
    if (const Json* pv = o.Get("pipe_version")) {
        // Set even when the value is null, so a caller can tell a stated version from the default
        // of 0.
        e.pipe_version_given = true;
        const std::string path = o.PathOf("pipe_version");
        auto one = [](const Json& x, const std::string& p) -> std::optional<int32_t> {
            if (x.is_null()) return std::nullopt;
            return ReadInt<int32_t>(x, p);
        };
        if (pv->is_array()) {
            const Json& a = *pv;
            if (a.empty() || a.size() > 2) Fail(path, "expected one or two pipe versions");
            e.pipe_version[0] = one(a[0], IndexPath(path, 0));
            // A single entry serves both pipes: [3] gives 3 and 3, while [0, null] gives pipe 0
            // version 0 and leaves pipe 1 without a pipe object.
            e.pipe_version[1] = a.size() > 1 ? one(a[1], IndexPath(path, 1)) : e.pipe_version[0];
        } else {
            e.pipe_version[0] = e.pipe_version[1] = one(*pv, path);
        }
    }
    // 0 is not accepted, as EngineSetup uses it for "not stated".
    if (const Json* pv = o.Get("pipes"))
        e.pipes = static_cast<int>(ReadInteger(*pv, o.PathOf("pipes"), 1, 2, "a pipe count"));
    // Null is treated like an absent field, so the optional keeps what it had; the saturation
    // levels below do the same.
    if (const Json* pv = o.Get("color_order")) {
        if (!pv->is_null()) e.color_order = ReadInt<uint16_t>(*pv, o.PathOf("color_order"));
    }
    if (const Json* pv = o.Get("saturation_levels")) {
        if (!pv->is_null()) {
            const std::string path = o.PathOf("saturation_levels");
            const Json& a = ReadArray(*pv, path, 4);
            std::array<uint16_t, 4> levels{};
            for (size_t i = 0; i < 4; ++i) levels[i] = ReadInt<uint16_t>(a[i], IndexPath(path, i));
            e.saturation_levels = levels;
        }
    }
    Field(o, "dump_id", e.dump_id);
    Field(o, "dump_every_frame", e.dump_every_frame);
    o.Finish();
}

// Reads one entry of the "frames" list onto the cursor.
SceneStep ReadFrame(const Json& v, const std::string& path, size_t source, SceneCursor& cursor) {
    // Builds the step on a copy of the cursor's state and writes to the cursor only after the last
    // check, so a frame that throws leaves it at the frame before.
    JsonObject o(v, path);
    SceneStep step;
    step.source = source;
    if (const Json* c = o.Get("comment")) step.comment = c->get<std::string>();
    // Read before "repeat" and the frame id, since both depend on the kind of step. "reset": false
    // makes an ordinary frame.
    if (const Json* r = o.Get("reset")) {
        if (ReadFlag(*r, o.PathOf("reset")) != 0) step.kind = SceneStep::Kind::kReset;
    }
    if (const Json* r = o.Get("repeat")) {
        if (step.kind == SceneStep::Kind::kReset) Fail(o.PathOf("repeat"), "a reset step does not repeat");
        step.repeat = ReadInteger(*r, o.PathOf("repeat"), 1, 1000000, "a repeat count");
    }
    // A frame without an id follows the frame before; a reset keeps the id of the frame before it.
    int64_t frame_id = step.kind == SceneStep::Kind::kReset && cursor.any_frame ? cursor.next_frame_id - 1
                                                                                : cursor.next_frame_id;
    // The limits at half the 64-bit range leave room for the id to grow by the repeat count, at
    // most 1000000 a step, without signed overflow.
    if (const Json* id = o.Get("frame_id"))
        frame_id = ReadInteger(*id, o.PathOf("frame_id"), INT64_MIN / 2, INT64_MAX / 2, "a frame id");
    // Copying both states is cheap even with large grids, because SharedArray copies a pointer and
    // not the values.
    std::array<FrameState, 2> state = cursor.state;
    // The frame's own fields go to both pipes first and the entries of "pipes" after them; the
    // other way round the shared fields would overwrite the per-pipe ones. What a pipe gets from
    // its entry stays its own in later frames until a frame states that field again.
    for (FrameState& s : state) ApplyRuntimeFields(o, s);
    if (const Json* p = o.Get("pipes")) {
        const std::string pp = o.PathOf("pipes");
        const Json& a = ReadArray(*p, pp);
        // A shorter list is fine: a pipe without an entry has just the frame's own fields.
        if (a.size() > 2) Fail(pp, "expected at most two per-pipe records");
        for (size_t k = 0; k < a.size(); ++k) {
            JsonObject po(a[k], IndexPath(pp, k));
            ApplyRuntimeFields(po, state[k]);
            po.Finish();
        }
    }
    o.Finish();
    for (size_t k = 0; k < 2; ++k) {
        // The id is set after all merging, and both pipes get the same one.
        state[k].frame_id = frame_id;
        CheckSizes(state[k], k == 0 ? path : FieldPath(path, "pipes[1]"));
    }
    // Only frames move the id on: id 10 with repeat 3 runs as 10, 11 and 12, and the next frame
    // takes 13. A reset in between takes 12 and leaves 13 for the frame after it, even if it
    // states an id of its own.
    if (step.kind == SceneStep::Kind::kFrame) {
        cursor.next_frame_id = frame_id + step.repeat;
        cursor.any_frame = true;
    }
    // Done for resets too, so records stated in a reset step carry over to the frames that follow.
    // The cursor takes its copy before the state is moved into the step.
    cursor.state = state;
    step.pipes = std::move(state);
    return step;
}

void ParseSceneJson(const Json& doc, Scene& scene) {
    JsonObject top(doc, "");
    if (const Json* e = top.Get("engine")) ParseEngine(*e, scene.engine);
    const Json* frames = top.Get("frames");
    // Comes before the test for missing frames, so a problem with the top-level fields themselves
    // is reported first.
    top.Finish();
    if (frames == nullptr) Fail("frames", "missing: a scene needs a list of frames");

    const Json& list = ReadArray(*frames, "frames");
    // One cursor runs through the whole list, which is why the entries have to be read in order:
    // each starts from the state the one before left.
    SceneCursor cursor;
    for (size_t i = 0; i < list.size(); ++i)
        scene.steps.push_back(ReadFrame(list[i], IndexPath("frames", i), i, cursor));
    // Refuses an empty list as well as one made only of resets, since a reset never sets
    // any_frame.
    if (!cursor.any_frame) Fail("frames", "a scene needs at least one frame");
}

}  // namespace

// Compares exactly, case included. ReadFrameUse takes any negative result as unknown, so the
// values in the table have to stay at 0 or above.
int FrameUseFromName(const std::string& name) {
    for (const FrameUseName& u : kFrameUseNames) {
        if (name == u.name) return u.value;
    }
    return -1;
}

// Reads into a local scene and moves it out only on success, so `out` is untouched after a
// failure. An InputError's text is passed on as it is; any other standard exception gets a prefix
// saying what was being read.
bool ParseScene(const std::string& text, Scene& out, std::string& error) {
    try {
        Scene scene;
        ParseSceneJson(ParseJsonText(text), scene);
        out = std::move(scene);
        return true;
    } catch (const InputError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = std::string("cannot read the scene: ") + e.what();
    }
    return false;
}

bool ParseSceneFrame(const std::string& text, const std::string& path, SceneCursor& cursor, SceneStep& out,
                     std::string& error) {
    try {
        SceneCursor next = cursor;
        // The source position is passed as 0 because a single frame belongs to no list; a caller
        // that needs the position sets it in the step. `out` is assigned only if ReadFrame
        // returns.
        out = ReadFrame(ParseJsonText(text), path, 0, next);
        cursor = std::move(next);
        return true;
    } catch (const InputError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = std::string("cannot read the frame: ") + e.what();
    }
    return false;
}

// Starts from a fresh EngineSetup, so a field the text leaves out gets its default and not the
// value `out` held before.
bool ParseEngineSetup(const std::string& text, EngineSetup& out, std::string& error) {
    try {
        EngineSetup setup;
        ParseEngine(ParseJsonText(text), setup);
        out = setup;
        return true;
    } catch (const InputError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = std::string("cannot read the engine setup: ") + e.what();
    }
    return false;
}

// Goes through ParseScene like any file. The last two frames state only a gain, so everything else
// is merged from the first, and the ids run 0, 1, 2.
const char* DefaultSceneText() {
    return R"({
  "engine": {"pipe_version": 0},
  "frames": [
    {
      "frame_params": {"cropped_width": 1920, "cropped_height": 1080},
      "resolution": {"input_width": 1920, "input_height": 1080, "output_width": 1920, "output_height": 1080},
      "exposure": {"exposure_time": 10000, "analog_gain": 1.0, "digital_gain": 1.0},
      "awb_results": {"r_per_g": 0.55, "b_per_g": 0.65, "color_temperature": 5000}
    },
    {"exposure": {"analog_gain": 2.0}},
    {"exposure": {"analog_gain": 3.0}}
  ]
})";
}

RuntimeRecord::RuntimeRecord(const FrameState& state) : state_(state) {
    // Every pointer below must lead into the member copy and not into the argument, which may be
    // gone while the record is still in use. A record that was never given stays a null pointer.
    const FrameState& s = state_;
    rt_.frame_id = s.frame_id;
    rt_.frame_use = s.frame_use;
    rt_.tuning_index = s.tuning_index;
    rt_.frame_params = s.frame_params ? &*s.frame_params : nullptr;
    rt_.resolution = s.resolution ? &*s.resolution : nullptr;
    rt_.aux_input = s.aux_input ? &*s.aux_input : nullptr;
    rt_.exposure = s.exposure ? &*s.exposure : nullptr;
    if (s.ae_weight_grid) {
        weights_.width = s.ae_weight_grid->width;
        weights_.height = s.ae_weight_grid->height;
        weights_.weights = s.ae_weight_grid->weights.empty() ? nullptr : s.ae_weight_grid->weights.data();
        rt_.ae_weight_grid = &weights_;
    }
    rt_.awb_results = s.awb_results ? &*s.awb_results : nullptr;
    if (s.tone_curves) {
        const ToneCurvesValue& t = *s.tone_curves;
        tone_.aux_0 = static_cast<uintptr_t>(t.aux_0);
        tone_.aux_1 = static_cast<uintptr_t>(t.aux_1);
        tone_.gamma_lut = t.gamma_lut.empty() ? nullptr : t.gamma_lut.data();
        tone_.gamma_lut_size = static_cast<int32_t>(t.gamma_lut.size());
        tone_.tone_map_lut = t.tone_map_lut.empty() ? nullptr : t.tone_map_lut.data();
        tone_.tone_map_lut_size = static_cast<int32_t>(t.tone_map_lut.size());
        rt_.tone_curves = &tone_;
    }
    if (s.color_params) {
        // The plain fields are copied in one go, and the IR pointer is then set separately: to
        // `ir_` if there are weights, otherwise to null.
        color_ = s.color_params->record;
        color_.ir_weight = nullptr;
        if (s.color_params->ir_weight) {
            const IrWeightValue& ir = *s.color_params->ir_weight;
            ir_.width = ir.width;
            ir_.height = ir.height;
            ir_.map_0 = ir.maps[0].empty() ? nullptr : ir.maps[0].data();
            ir_.map_1 = ir.maps[1].empty() ? nullptr : ir.maps[1].data();
            ir_.map_2 = ir.maps[2].empty() ? nullptr : ir.maps[2].data();
            color_.ir_weight = &ir_;
        }
        rt_.color_params = &color_;
    }
    if (s.shading_params) {
        const ShadingValue& sh = *s.shading_params;
        for (size_t g = 0; g < 4; ++g) shading_.grid[g] = sh.grid[g].empty() ? nullptr : sh.grid[g].data();
        shading_.grid_width = sh.grid_width;
        shading_.grid_height = sh.grid_height;
        shading_.grid_update = sh.grid_update;
        rt_.shading_params = &shading_;
    }
    rt_.aux_value = s.aux_value;
    rt_.manual_brightness = s.manual_brightness;
    rt_.manual_contrast = s.manual_contrast;
    rt_.manual_hue = s.manual_hue;
    rt_.manual_saturation = s.manual_saturation;
    rt_.manual_sharpness = s.manual_sharpness;
    rt_.effects = s.effects;
    rt_.focus_rect = s.focus_rect ? &*s.focus_rect : nullptr;
    if (s.static_defects) {
        // One row of max_per_row columns for every sensor row up to the last row the frame's window covers,
        // and at least up to the last row the list names.
        const DefectsValue& d = *s.static_defects;
        // A window with crop offset 0, top 0 and height 1080 gives 1081 rows, 0 to 1080. A listed
        // defect in row 1500 raises that to 1501. Without frame_params or resolution the list
        // alone decides.
        size_t rows = 0;
        if (s.frame_params && s.resolution)
            rows = static_cast<size_t>(s.frame_params->crop_offset_y) + s.resolution->input_top +
                   s.resolution->input_height + 1;
        for (const auto& p : d.positions) rows = std::max(rows, static_cast<size_t>(p.first) + 1);
        const size_t per_row = static_cast<size_t>(d.max_per_row);
        defect_positions_.assign(rows * per_row, 0);
        std::vector<size_t> used(rows, 0);
        for (const auto& p : d.positions) {
            const size_t row = static_cast<size_t>(p.first);
            // Fills each row from its first slot in list order. With max_per_row 2, the defects
            // (3, 10), (3, 20) and (4, 5) go to slots 6, 7 and 8, and slot 9 stays 0.
            defect_positions_[row * per_row + used[row]++] = static_cast<int16_t>(p.second);
        }
        // The table is empty when there are no rows or max_per_row is 0; the engine then gets the
        // defect record with a null position pointer.
        defects_.positions = defect_positions_.empty() ? nullptr : defect_positions_.data();
        defects_.max_per_row = d.max_per_row;
        defects_.changed = d.changed;
        rt_.static_defects = &defects_;
    }
    rt_.linear_gamma = s.linear_gamma;
    rt_.copy_main_config = s.copy_main_config;
    rt_.ull2_enable = s.ull2_enable;
}

// An empty path is a request for the default scene, not an error. Parse errors get the file's path
// in front, since ParseScene knows only the text; an error from ReadFile is passed on as it is.
bool LoadScene(const std::string& path, Scene& out, std::string& error) {
    if (path.empty()) {
        if (ParseScene(DefaultSceneText(), out, error)) return true;
        error = "the built-in default scene: " + error;
        return false;
    }
    std::string text;
    if (!ReadFile(path, text, error)) return false;
    if (ParseScene(text, out, error)) return true;
    error = path + ": " + error;
    return false;
}

}  // namespace velmozel::workbench
