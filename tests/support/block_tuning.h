// SPDX-License-Identifier: Apache-2.0
#pragma once

// Small tuning fixtures for kernel-block tests: parameters of one block on a single-node grid, so that each
// parameter evaluates to its stored values whatever the frame's gages are, and an engine built on them.

#include <memory>
#include <vector>

#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "tuning/writer.h"

namespace velmozel {
namespace testing {

// The domain every fixture parameter uses, and a domain whose gage has an unknown interpolation (an invalid
// grid).
constexpr int kFixtureDomain = 7;
constexpr int kInvalidDomain = 8;

// A parameter of `values.size()` elements on the fixture domain.
inline tuning::Param FixtureParam(int param_id, std::vector<double> values, int type = Type_s16) {
    tuning::Param p;
    p.param_id = param_id;
    p.type = type;
    p.domain_id = kFixtureDomain;
    p.shape = {static_cast<int32_t>(values.size())};
    p.data = std::move(values);
    return p;
}

// A section holding the parameters of one block.
inline tuning::Section FixtureSection(Blocks block, std::vector<tuning::Param> params) {
    tuning::Section s;
    s.gages = {{/*id*/ 1, /*gage_type*/ 0, NodeType_f32, /*nodes*/ {1.0}},
               {/*id*/ 2, /*gage_type*/ 0, NodeType_f32, /*nodes*/ {1.0}, /*interpolation*/ 99}};
    s.domains = {{kFixtureDomain, {1}}, {kInvalidDomain, {2}}};
    s.records = {{block, std::move(params)}};
    return s;
}

// One tuning record whose single section serves both frame uses.
inline tuning::CpfRecord FixtureRecord(Blocks block, std::vector<tuning::Param> params) {
    tuning::CpfRecord cpf;
    cpf.sections = {FixtureSection(block, std::move(params))};
    cpf.use = {{0, 0}};
    return cpf;
}

// An engine on a tuning container, reporting to its own recording pipe.
struct TunedEngine {
    TunedEngine(const tuning::CpfRecord& cpf, OrlaZelRuntimeParams rt) : blob(tuning::BuildContainer(cpf)) {
        xo_binary_data bin{blob.data(), static_cast<uint32_t>(blob.size())};
        engine = std::make_unique<VelmoZelImpl>(&pipe, nullptr, &bin, rt, 0, 0);
    }
    std::vector<char> blob;
    RecordingPipe pipe;
    std::unique_ptr<VelmoZelImpl> engine;
};

}  // namespace testing
}  // namespace velmozel
