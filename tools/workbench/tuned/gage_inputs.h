// SPDX-License-Identifier: Apache-2.0
#pragma once

// The inputs a tuned parameter's gages are read from, as a camera stack states them in a runtime record:
// analog and digital gain and exposure time (the exposure record) and colour temperature (the white-balance
// record). A record stays absent until one of its inputs is given, as `velmozel tuning eval` leaves it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tuned/tuned_parameter.h"
#include "velmozel/types.h"

namespace velmozel::workbench {

enum class GageInput { kGain, kDigitalGain, kExposureTime, kCct };

struct GageInputs {
    exposure_params exposure{1, 1.0f, 1.0f, 0, 0, 0, 0};
    xo_ume_awb_results awb{0, 0, 0.0f, 0.0f, 6500, 0.0f};
    bool has_exposure = false;
    bool has_awb = false;

    // Sets one input: gains as floats, exposure time and colour temperature rounded to whole units.
    void Set(GageInput input, double value);
    // `rt` with these records in it; the result points into this object.
    OrlaZelRuntimeParams Apply(const OrlaZelRuntimeParams& rt) const;
};

// The input a name stands for: "gain", "digital-gain", "exposure-time" or "cct". False for any other name.
bool GageInputFromName(const std::string& name, GageInput& input);

// One input given per point: `values[i]` for point i.
struct GageColumn {
    GageInput input;
    const double* values;
};

// Evaluates `p` at `points` points, each the runtime record `rt` with the inputs of `base` and then the
// columns' values for that point, exactly as a block evaluates it for such a frame (the gages read from the
// records, then the block's interpolation), stored as elements of `out_type` and read back as integers:
// `p.elements` values per point into `out`, point after point. Returns the index of the first point the
// engine cannot evaluate, or `points` when it evaluates every one.
size_t EvaluateTunedPoints(const TunedParameter& p, const OrlaZelRuntimeParams& rt, const GageInputs& base,
                           const std::vector<GageColumn>& columns, size_t points, int out_type, int64_t* out);

}  // namespace velmozel::workbench
