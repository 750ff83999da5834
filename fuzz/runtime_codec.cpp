// SPDX-License-Identifier: Apache-2.0
#include "runtime_codec.h"

#include <algorithm>
#include <cstddef>

namespace {

// Presence bits, one per pointer of the record.
constexpr uint32_t kFrameParams = 1u << 0;
constexpr uint32_t kResolution = 1u << 1;
constexpr uint32_t kAuxInput = 1u << 2;
constexpr uint32_t kExposure = 1u << 3;
constexpr uint32_t kWeightGrid = 1u << 4;
// The dependent bits (this one, the two curve tables, the IR weights with their maps, the shading
// grids and the defect positions) count only when the bit of their parent record is also set; the
// decoder ignores them otherwise.
constexpr uint32_t kWeights = 1u << 5;
constexpr uint32_t kAwb = 1u << 6;
constexpr uint32_t kToneCurves = 1u << 7;
constexpr uint32_t kGammaLut = 1u << 8;
constexpr uint32_t kToneMapLut = 1u << 9;
constexpr uint32_t kColor = 1u << 10;
constexpr uint32_t kIrWeight = 1u << 11;
constexpr uint32_t kIrMap0 = 1u << 12;  // maps 1 and 2 follow
constexpr uint32_t kShading = 1u << 15;
constexpr uint32_t kShadingGrid0 = 1u << 16;  // grids 1 to 3 follow
constexpr uint32_t kFocus = 1u << 20;
constexpr uint32_t kDefects = 1u << 21;
constexpr uint32_t kDefectPositions = 1u << 22;

// Pattern values for a fill byte, varied enough to reach different branches.
float PatternFloat(uint8_t fill, size_t i) {
    // The low two bits of the fill choose the shape: a ramp from 0 to 1 that restarts after 257
    // elements, steps of 0.25 between 1 and 4, a falling line that turns negative (fill 2 starts
    // at 128 and passes 0 at element 128), or a constant (fill 255 gives 1.0).
    switch (fill % 4) {
        case 0:
            return static_cast<float>(i % 257) / 256.0f;
        case 1:
            return 1.0f + static_cast<float>((i * 7 + fill) % 13) / 4.0f;
        case 2:
            return static_cast<float>(fill) * 64.0f - static_cast<float>(i);
        default:
            return static_cast<float>(fill) / 255.0f;
    }
}

// Multiplies the index by a large odd constant, mixes in the fill and keeps the low bits that fit
// T. Element 0 depends on the fill alone: fill 1 gives 40503 as uint16_t and 55 as uint8_t.
template <class T>
T PatternInteger(uint8_t fill, size_t i) {
    return static_cast<T>((i * 2654435761u) ^ (fill * 40503u));
}

// Takes the fill byte even when n is 0, so the stream position stays in step with WriteArray. Raw
// elements are copied bit for bit, so they can be NaN or infinite; the patterns are always finite.
void ReadFloats(ByteReader& in, float* out, size_t n) {
    const uint8_t fill = in.Read<uint8_t>();
    if (fill == 0) {
        in.ReadBytes(out, n * sizeof(float));
    } else {
        for (size_t i = 0; i < n; ++i) out[i] = PatternFloat(fill, i);
    }
}

// Integer counterpart of ReadFloats, with the same fill byte convention. The caller must have
// allocated n elements at `out`.
template <class T>
void ReadIntegers(ByteReader& in, T* out, size_t n) {
    const uint8_t fill = in.Read<uint8_t>();
    if (fill == 0) {
        in.ReadBytes(out, n * sizeof(T));
    } else {
        for (size_t i = 0; i < n; ++i) out[i] = PatternInteger<T>(fill, i);
    }
}

// Defect rows: ascending 1-based columns, each row ending early now and then.
void FillDefects(uint8_t fill, int16_t* out, uint32_t rows, int32_t per_row) {
    // The state runs on from row to row, so the rows differ while the same fill and dimensions
    // always give the same table. Unsigned wrap-around is part of the generator.
    uint32_t state = fill * 2654435761u + 1;
    for (uint32_t r = 0; r < rows; ++r) {
        int32_t column = 0;
        for (int32_t k = 0; k < per_row; ++k) {
            state = state * 1664525u + 1013904223u;
            // Each step adds 1 to 97, which keeps the columns strictly ascending; with at most 16
            // entries per row the column reaches 1552 at most.
            column += 1 + static_cast<int32_t>((state >> 16) % 97);
            const bool ends = (state >> 8) % 5 == 0;
            // About one entry in five becomes 0. The loop does not stop there, so entries after a
            // 0 are still filled and continue from the column reached so far.
            out[r * per_row + k] = ends ? 0 : static_cast<int16_t>(std::min(column, 32767));
        }
    }
}

// Always writes fill byte 0 and the literal elements, so an array that came from a pattern is
// encoded in full rather than as its one-byte form.
template <class T>
void WriteArray(ByteWriter& out, const T* values, size_t n) {
    out.Write<uint8_t>(0);
    out.WriteBytes(values, n * sizeof(T));
}

}  // namespace

// Counts rows from the top of the uncropped frame: a crop offset of 8, an input top of 4 and a
// height of 1080 give 1092. Without frame parameters the crop counts as 0; without a resolution
// there are no rows.
uint32_t DefectRows(const OrlaZelRuntimeParams& rt) {
    if (rt.resolution == nullptr) return 0;
    const uint32_t crop_y = rt.frame_params ? rt.frame_params->crop_offset_y : 0;
    return crop_y + rt.resolution->input_top + rt.resolution->input_height;
}

// Reads the fields in exactly the order EncodeRuntimeRecord writes them, so a change to one needs
// the same change in the other. The pointers set in rt_ lead to members of this object and are
// valid only while it lives.
FuzzRuntimeRecord::FuzzRuntimeRecord(ByteReader& in) {
    const auto present = in.Read<uint32_t>();
    rt_.frame_id = in.Read<int64_t>();
    // Any 32-bit value is let through, including ones that name no enumerator.
    rt_.frame_use = static_cast<xo_ume_frame_use>(in.Read<int32_t>());
    rt_.tuning_index = in.Read<int32_t>();
    rt_.aux_value = in.Read<uint32_t>();
    rt_.manual_brightness = in.Read<int8_t>();
    rt_.manual_contrast = in.Read<int8_t>();
    rt_.manual_hue = in.Read<int8_t>();
    rt_.manual_saturation = in.Read<int8_t>();
    rt_.manual_sharpness = in.Read<int8_t>();
    rt_.effects = in.Read<uint32_t>();
    rt_.linear_gamma = in.Read<uint8_t>();
    rt_.copy_main_config = in.Read<uint8_t>();
    rt_.ull2_enable = in.Read<uint8_t>();

    if (present & kFrameParams) {
        frame_params_ = in.Read<sensor_frame_params>();
        rt_.frame_params = &frame_params_;
    }
    if (present & kResolution) {
        resolution_ = in.Read<stream_resolution>();
        rt_.resolution = &resolution_;
    }
    if (present & kAuxInput) {
        aux_input_ = in.Read<aux_input_params>();
        rt_.aux_input = &aux_input_;
    }
    if (present & kExposure) {
        exposure_ = in.Read<exposure_params>();
        rt_.exposure = &exposure_;
    }
    if (present & kWeightGrid) {
        weights_.width = in.Read<uint16_t>();
        weights_.height = in.Read<uint16_t>();
        // The product of two 16-bit sizes fits 32 bits, and exceeding the limit implies a non-zero
        // width, so the division is defined. A 2048 x 1024 grid is cut to 2048 x 512.
        if (uint32_t{weights_.width} * weights_.height > kMaxWeights) {
            weights_.height = static_cast<uint16_t>(kMaxWeights / weights_.width);
        }
        // Without this bit the grid keeps its dimensions but its weights pointer stays null.
        if (present & kWeights) {
            const size_t n = size_t{weights_.width} * weights_.height;
            weights_.weights = weight_values_.Allocate(n);
            ReadIntegers(in, weight_values_.data.get(), n);
        }
        rt_.ae_weight_grid = &weights_;
    }
    if (present & kAwb) {
        awb_ = in.Read<xo_ume_awb_results>();
        rt_.awb_results = &awb_;
    }
    if (present & kToneCurves) {
        // Read at the width of a pointer, so the length of this record depends on the platform the
        // target is built for.
        tone_.aux_0 = in.Read<uintptr_t>();
        tone_.aux_1 = in.Read<uintptr_t>();
        tone_.gamma_lut_size = in.Read<int16_t>();
        tone_.tone_map_lut_size = in.Read<int16_t>();
        if (present & kGammaLut) {
            // A negative size stays in the record as read, while the buffer gets zero elements;
            // the table pointer is then non-null with nothing readable behind it.
            const size_t n = static_cast<size_t>(std::max(0, tone_.gamma_lut_size));
            tone_.gamma_lut = gamma_lut_.Allocate(n);
            ReadFloats(in, gamma_lut_.data.get(), n);
        }
        if (present & kToneMapLut) {
            const size_t n = static_cast<size_t>(std::max(0, tone_.tone_map_lut_size));
            tone_.tone_map_lut = tone_map_lut_.Allocate(n);
            ReadFloats(in, tone_map_lut_.data.get(), n);
        }
        rt_.tone_curves = &tone_;
    }
    if (present & kColor) {
        // Stops short of the ir_weight pointer, because stream bytes must never become an address.
        // The pointer stays null unless the nested record below sets it.
        in.ReadBytes(&color_, offsetof(color_params, ir_weight));
        if (present & kIrWeight) {
            ir_.width = in.Read<uint16_t>();
            ir_.height = in.Read<uint16_t>();
            if (ir_.width * ir_.height > kMaxIrWeights) ir_.height = kMaxIrWeights / ir_.width;
            const size_t n = size_t{ir_.width} * ir_.height;
            // Entry m pairs with presence bit kIrMap0 << m, so the maps can be present in any
            // combination while sharing one size.
            const uint16_t** maps[3] = {&ir_.map_0, &ir_.map_1, &ir_.map_2};
            for (int m = 0; m < 3; ++m) {
                if (present & (kIrMap0 << m)) {
                    *maps[m] = ir_maps_[m].Allocate(n);
                    ReadIntegers(in, ir_maps_[m].data.get(), n);
                }
            }
            color_.ir_weight = &ir_;
        }
        rt_.color_params = &color_;
    }
    if (present & kShading) {
        shading_.grid_width = in.Read<uint16_t>();
        shading_.grid_height = in.Read<uint16_t>();
        shading_.grid_update = in.Read<uint8_t>();
        // Same cut as for the weight grid: 512 x 512 cells become 512 x 128.
        if (uint32_t{shading_.grid_width} * shading_.grid_height > kMaxShadingCells) {
            shading_.grid_height = static_cast<uint16_t>(kMaxShadingCells / shading_.grid_width);
        }
        const size_t n = size_t{shading_.grid_width} * shading_.grid_height;
        for (int c = 0; c < 4; ++c) {
            if (present & (kShadingGrid0 << c)) {
                shading_.grid[c] = shading_grids_[c].Allocate(n);
                ReadFloats(in, shading_grids_[c].data.get(), n);
            }
        }
        rt_.shading_params = &shading_;
    }
    if (present & kFocus) {
        focus_ = in.Read<xo_rectangle>();
        rt_.focus_rect = &focus_;
    }
    if (present & kDefects) {
        // Only the upper end is limited: 100 becomes 16, but -5 stays -5 in the record and counts
        // as 0 when the buffer is sized.
        defects_.max_per_row = std::min(in.Read<int32_t>(), kMaxDefectsPerRow);
        defects_.changed = in.Read<uint8_t>();
        if (present & kDefectPositions) {
            // Depends on rt_.frame_params and rt_.resolution, so both must be decoded before this
            // point.
            const uint32_t rows = DefectRows(rt_);
            const int32_t per_row = std::max(0, defects_.max_per_row);
            const size_t n = size_t{rows} * static_cast<size_t>(per_row);
            defects_.positions = defect_positions_.Allocate(n);
            // The fill byte is handled here instead of in ReadIntegers because the defect pattern
            // needs the row structure, not just an element count.
            const uint8_t fill = in.Read<uint8_t>();
            if (fill == 0) {
                in.ReadBytes(defect_positions_.data.get(), n * sizeof(int16_t));
            } else {
                FillDefects(fill, defect_positions_.data.get(), rows, per_row);
            }
        }
        rt_.static_defects = &defects_;
    }
}

// Works in two passes: the first collects the presence mask, which has to lead the stream, and the
// second writes the records in the order the decoder reads them.
void EncodeRuntimeRecord(const OrlaZelRuntimeParams& rt, ByteWriter& out) {
    uint32_t present = 0;
    if (rt.frame_params) present |= kFrameParams;
    if (rt.resolution) present |= kResolution;
    if (rt.aux_input) present |= kAuxInput;
    if (rt.exposure) present |= kExposure;
    if (rt.ae_weight_grid) present |= kWeightGrid | (rt.ae_weight_grid->weights ? kWeights : 0);
    if (rt.awb_results) present |= kAwb;
    if (rt.tone_curves) {
        present |= kToneCurves;
        if (rt.tone_curves->gamma_lut) present |= kGammaLut;
        if (rt.tone_curves->tone_map_lut) present |= kToneMapLut;
    }
    // Looked up once because both passes need it; it is null when there is no colour record to
    // hold it.
    const xo_ume_ir_weight_t* ir = rt.color_params ? rt.color_params->ir_weight : nullptr;
    if (rt.color_params) present |= kColor;
    if (ir) {
        present |= kIrWeight;
        if (ir->map_0) present |= kIrMap0;
        if (ir->map_1) present |= kIrMap0 << 1;
        if (ir->map_2) present |= kIrMap0 << 2;
    }
    if (rt.shading_params) {
        present |= kShading;
        for (int c = 0; c < 4; ++c) {
            if (rt.shading_params->grid[c]) present |= kShadingGrid0 << c;
        }
    }
    if (rt.focus_rect) present |= kFocus;
    if (rt.static_defects) present |= kDefects | (rt.static_defects->positions ? kDefectPositions : 0);

    out.Write(present);
    out.Write(rt.frame_id);
    out.Write(static_cast<int32_t>(rt.frame_use));
    out.Write(rt.tuning_index);
    out.Write(rt.aux_value);
    out.Write(rt.manual_brightness);
    out.Write(rt.manual_contrast);
    out.Write(rt.manual_hue);
    out.Write(rt.manual_saturation);
    out.Write(rt.manual_sharpness);
    out.Write(rt.effects);
    out.Write(rt.linear_gamma);
    out.Write(rt.copy_main_config);
    out.Write(rt.ull2_enable);

    if (rt.frame_params) out.Write(*rt.frame_params);
    if (rt.resolution) out.Write(*rt.resolution);
    if (rt.aux_input) out.Write(*rt.aux_input);
    if (rt.exposure) out.Write(*rt.exposure);
    if (const weight_grid* w = rt.ae_weight_grid) {
        out.Write(w->width);
        out.Write(w->height);
        if (w->weights) WriteArray(out, w->weights, size_t{w->width} * w->height);
    }
    if (rt.awb_results) out.Write(*rt.awb_results);
    if (const tone_curves* t = rt.tone_curves) {
        out.Write(t->aux_0);
        out.Write(t->aux_1);
        out.Write(static_cast<int16_t>(t->gamma_lut_size));
        out.Write(static_cast<int16_t>(t->tone_map_lut_size));
        // The element count is clamped at 0 as in the decoder, so a negative size yields just the
        // fill byte.
        if (t->gamma_lut) WriteArray(out, t->gamma_lut, static_cast<size_t>(std::max(0, t->gamma_lut_size)));
        if (t->tone_map_lut) {
            WriteArray(out, t->tone_map_lut, static_cast<size_t>(std::max(0, t->tone_map_lut_size)));
        }
    }
    if (rt.color_params) {
        // Leaves the ir_weight pointer out of the stream; its target follows as a record of its
        // own.
        out.WriteBytes(rt.color_params, offsetof(color_params, ir_weight));
        if (ir) {
            out.Write(static_cast<uint16_t>(ir->width));
            out.Write(static_cast<uint16_t>(ir->height));
            const size_t n = size_t{ir->width} * ir->height;
            for (const uint16_t* map : {ir->map_0, ir->map_1, ir->map_2}) {
                if (map) WriteArray(out, map, n);
            }
        }
    }
    if (const shading_params* s = rt.shading_params) {
        out.Write(s->grid_width);
        out.Write(s->grid_height);
        out.Write(s->grid_update);
        for (const float* grid : s->grid) {
            if (grid) WriteArray(out, grid, size_t{s->grid_width} * s->grid_height);
        }
    }
    if (rt.focus_rect) out.Write(*rt.focus_rect);
    if (const static_defects* d = rt.static_defects) {
        out.Write(d->max_per_row);
        out.Write(d->changed);
        // The row count is not stored: the decoder derives it again with DefectRows from the frame
        // parameters and resolution written earlier.
        if (d->positions) {
            WriteArray(out, d->positions,
                       size_t{DefectRows(rt)} * static_cast<size_t>(std::max(0, d->max_per_row)));
        }
    }
}
