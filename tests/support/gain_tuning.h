// SPDX-License-Identifier: Apache-2.0
#pragma once

// Tuning fixtures over one axis, the analog gain (nodes 1 and 3), and an engine that runs on them.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "tuning/writer.h"

namespace velmozel {
namespace testing {

// One scalar parameter over the gain domain: its values at gain 1 and gain 3.
inline tuning::Param GainParam(int32_t param_id, Type type, double at_gain_1, double at_gain_3) {
    return tuning::Param{param_id, type, 0, /*domain_id*/ 1, {1}, {at_gain_1, at_gain_3}};
}

// An array parameter over the gain domain: `count` elements per node, the nodes one after the other.
inline tuning::Param GainArray(int32_t param_id, Type type, int32_t precision, std::vector<double> at_gain_1,
                               std::vector<double> at_gain_3) {
    std::vector<double> data = at_gain_1;
    data.insert(data.end(), at_gain_3.begin(), at_gain_3.end());
    return tuning::Param{param_id, type, precision, /*domain_id*/ 1, {static_cast<int32_t>(at_gain_1.size())},
                         data};
}

// A tuning record whose section 0 (frame-use index 0) holds `params` of `block` over the gain; frame-use
// index 1 has no section.
inline tuning::CpfRecord GainTuning(int32_t block, std::vector<tuning::Param> params) {
    tuning::Section s;
    s.gages = {{/*id*/ 1, /*gage_type: analog gain*/ 0, NodeType_f32, {1.0, 3.0}}};
    s.domains = {{/*id*/ 1, {1}}};
    s.records = {{block, std::move(params)}};
    tuning::CpfRecord cpf;
    cpf.sections = {s};
    cpf.use = {{0, -1}};
    return cpf;
}

// An engine on a tuning container, for a pipe of the given version.
struct GainTunedEngine {
    GainTunedEngine(const tuning::CpfRecord& cpf, ISPPipe::pipe_ver version, const OrlaZelRuntimeParams& rt)
        : pipe(version), blob(tuning::BuildContainer(cpf)) {
        const xo_binary_data data{blob.data(), static_cast<uint32_t>(blob.size())};
        engine.reset(new VelmoZelImpl(&pipe, nullptr, &data, rt, 0, 0));
    }
    // Runs one frame and returns what the pipe received.
    const zel_output& Run(const OrlaZelRuntimeParams& rt) {
        engine->Run(rt);
        return pipe.last();
    }

    RecordingPipe pipe;
    std::vector<char> blob;
    std::unique_ptr<VelmoZelImpl> engine;
};

}  // namespace testing
}  // namespace velmozel
