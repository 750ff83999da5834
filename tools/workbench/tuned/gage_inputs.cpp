// SPDX-License-Identifier: Apache-2.0
#include "tuned/gage_inputs.h"

#include <cmath>
#include <cstring>

#include "interp/interp_machine.h"
#include "interp/velmozel_block.h"

namespace velmozel::workbench {

// Turns named camera inputs into the exposure and white-balance records that gages are read from,
// and evaluates a tuned parameter over many such inputs. Set fills a record and marks it present,
// and Apply then lends the marked records to a copy of the runtime parameters by pointer.
// EvaluateTunedPoints repeats that pair for each point, then interpolates and decodes, so its
// GageInputs object has to outlive the gage read.
void GageInputs::Set(GageInput input, double value) {
    switch (input) {
        case GageInput::kGain:
            exposure.analog_gain = static_cast<float>(value);
            has_exposure = true;
            break;
        case GageInput::kDigitalGain:
            exposure.digital_gain = static_cast<float>(value);
            has_exposure = true;
            break;
        case GageInput::kExposureTime:
            // lround takes halves away from zero, so 2.5 becomes 3.
            exposure.exposure_time = static_cast<int32_t>(std::lround(value));
            has_exposure = true;
            break;
        case GageInput::kCct:
            awb.color_temperature = static_cast<uint32_t>(std::lround(value));
            has_awb = true;
            break;
    }
}

OrlaZelRuntimeParams GageInputs::Apply(const OrlaZelRuntimeParams& rt) const {
    OrlaZelRuntimeParams r = rt;
    // An input record not marked present becomes null even if `rt` carried one, so the caller's
    // own record does not show through.
    r.exposure = has_exposure ? &exposure : nullptr;
    r.awb_results = has_awb ? &awb : nullptr;
    return r;
}

bool GageInputFromName(const std::string& name, GageInput& input) {
    if (name == "gain") {
        input = GageInput::kGain;
    } else if (name == "digital-gain") {
        input = GageInput::kDigitalGain;
    } else if (name == "exposure-time") {
        input = GageInput::kExposureTime;
    } else if (name == "cct") {
        input = GageInput::kCct;
    } else {
        return false;
    }
    return true;
}

size_t EvaluateTunedPoints(const TunedParameter& p, const OrlaZelRuntimeParams& rt, const GageInputs& base,
                           const std::vector<GageColumn>& columns, size_t points, int out_type,
                           int64_t* out) {
    const size_t width = static_cast<size_t>(InterpolateStoreWidth(static_cast<Type>(out_type)));
    const size_t n = static_cast<size_t>(p.elements > 0 ? p.elements : 0);
    // Four spare bytes: a value is stored whole even where the element is narrower.
    std::vector<unsigned char> stored(n * width + 4, 0);
    // GetCurrentGage and CalcDomain, with what does not depend on the gage values (the domain's gages, every
    // check of CalcDomain, its machine) looked up once, as an engine's kept reads do.
    const DomainGages gages = DomainGages::Of(p.isp, p.domain_id);
    InterpMachine const* machine =
        VelmoZelBlock::DomainMachine(p.isp, p.param, p.machines, static_cast<Type>(out_type), stored.size());
    // Without a machine no point can be evaluated, so the first one, index 0, is reported.
    if (machine == nullptr) return 0;
    GageInputs in = base;
    for (size_t i = 0; i < points; ++i) {
        // Columns are applied in order over the previous point's values, so if two name the same
        // input the later one wins.
        for (const GageColumn& c : columns) in.Set(c.input, c.values[i]);
        float g[kMaxDomainGages] = {0.0f, 0.0f, 0.0f};
        gages.Values(in.Apply(rt), g);
        if (!machine->Interpolate(static_cast<Type>(p.param->type), p.param->data.get(), p.param->shape_rank,
                                  p.param->shape.get(), g, static_cast<Type>(out_type), stored.data()))
            return i;
        // Point i starts at i * n: with 4 elements, point 2 fills out[8] to out[11]. Points before
        // a failing one stay written.
        StoredElements(stored.data(), n, out_type, out + i * n);
    }
    return points;
}

}  // namespace velmozel::workbench
