// SPDX-License-Identifier: Apache-2.0
#pragma once

// The plain fields of the runtime input records: for each record that holds only numbers, its fields with
// byte offset, element type and element count, in the order a runtime dump holds them. The dump writer and
// reader, the tools' scene reader and replay's comparison of runtime records read them from here.
//
// The records with arrays behind pointers (weight grid, tone curves, IR maps, shading grids), the defect list
// and the framing of the runtime record (frame use, tuning index, frame id, effects, flags) have rules of
// their own and are handled where they are read.

#include <cstddef>

#include "engine/record_layouts.h"
#include "velmozel/types.h"

struct RuntimeField {
    const char* name;
    size_t offset;  // bytes from the start of the record
    velmozel::ElemType type;
    size_t count;  // elements; 1 for a scalar
    bool dumped;   // whether a runtime dump holds it
};

struct RuntimeFields {
    const RuntimeField* fields;
    size_t count;

    const RuntimeField* begin() const { return fields; }
    const RuntimeField* end() const { return fields + count; }
};

// The fields of runtime record R, in dump order. Defined for sensor_frame_params, stream_resolution,
// aux_input_params, exposure_params, xo_ume_awb_results, color_params (its numbers; ir_weight is a record of
// its own), xo_rectangle and OrlaZelRuntimeParams (its manual controls and aux_value).
template <class R>
RuntimeFields RuntimeFieldsOf();

// Whether the dumped fields of two records hold the same values: a float as a number, every other field (and
// an array of floats) byte for byte.
bool SameDumpedFields(const RuntimeFields& fields, const void* a, const void* b);
