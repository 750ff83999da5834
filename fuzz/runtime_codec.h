// SPDX-License-Identifier: Apache-2.0
#pragma once

// Runtime records decoded from fuzz bytes. Every buffer a decoded record points to is owned by it and holds
// exactly the elements the record says (the caller contract), so any read outside one is the engine's fault
// and the address sanitizer reports it. Every pointer may independently be null, including arrays whose
// count is non-zero.
//
// Layout, in order: a 32-bit presence mask (bit per pointer, see Presence), the scalar fields, then each
// present record. Array contents start with a fill byte: 0 means the elements follow in the stream, any other
// value fills the array with a pattern derived from it (so a large array costs the fuzzer one byte).

#include <cstdint>
#include <memory>

#include "byte_stream.h"
#include "velmozel/types.h"

class FuzzRuntimeRecord {
  public:
    explicit FuzzRuntimeRecord(ByteReader& in);
    FuzzRuntimeRecord(const FuzzRuntimeRecord&) = delete;
    FuzzRuntimeRecord& operator=(const FuzzRuntimeRecord&) = delete;

    const OrlaZelRuntimeParams& rt() const { return rt_; }

    // Sizes beyond these are cut to them when decoding, so one input cannot ask for gigabytes.
    static constexpr uint32_t kMaxWeights = 1u << 20;
    static constexpr uint32_t kMaxIrWeights = 1u << 18;
    static constexpr uint32_t kMaxShadingCells = 1u << 16;
    static constexpr int32_t kMaxDefectsPerRow = 16;

  private:
    template <class T>
    struct Owned {
        std::unique_ptr<T[]> data;
        const T* Allocate(size_t n) {
            data.reset(new T[n]);
            return data.get();
        }
    };

    sensor_frame_params frame_params_{};
    stream_resolution resolution_{};
    aux_input_params aux_input_{};
    exposure_params exposure_{};
    weight_grid weights_{};
    xo_ume_awb_results awb_{};
    tone_curves tone_{};
    color_params color_{};
    xo_ume_ir_weight_t ir_{};
    shading_params shading_{};
    xo_rectangle focus_{};
    static_defects defects_{};

    Owned<uint8_t> weight_values_;
    Owned<float> gamma_lut_;
    Owned<float> tone_map_lut_;
    Owned<uint16_t> ir_maps_[3];
    Owned<float> shading_grids_[4];
    Owned<int16_t> defect_positions_;

    OrlaZelRuntimeParams rt_{};
};

// Writes the bytes that decode to `rt` (arrays as far as the record says they reach).
void EncodeRuntimeRecord(const OrlaZelRuntimeParams& rt, ByteWriter& out);

// Rows of defect positions the caller must provide for `rt`.
uint32_t DefectRows(const OrlaZelRuntimeParams& rt);
