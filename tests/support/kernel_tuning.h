// SPDX-License-Identifier: Apache-2.0
#pragma once

// Small tuning fixtures for kernel-block tests: one section whose parameters all live on one domain over the
// analog gain (nodes 1 and 4), and a blob the engine can be created with.

#include <utility>
#include <vector>

#include "tuning/writer.h"
#include "velmozel/types.h"

namespace velmozel {
namespace testing {

constexpr int kGainDomain = 1;

// A parameter with the same `values` at both gain nodes.
inline tuning::Param Constant(int param_id, int type, std::vector<double> values) {
    std::vector<double> data = values;
    data.insert(data.end(), values.begin(), values.end());
    return tuning::Param{param_id, type, 0, kGainDomain, {static_cast<int32_t>(values.size())}, data};
}

// A parameter of one element that is `at_1` at analog gain 1 and `at_4` at analog gain 4.
inline tuning::Param OverGain(int param_id, int type, double at_1, double at_4) {
    return tuning::Param{param_id, type, 0, kGainDomain, {1}, {at_1, at_4}};
}

// A section with the analog-gain gage and domain and the given kernel records.
inline tuning::Section KernelSection(std::vector<tuning::Block> blocks) {
    tuning::Section s;
    s.gages = {tuning::Gage{1, 0, NodeType_f32, {1.0, 4.0}}};
    s.domains = {tuning::Domain{kGainDomain, {1}}};
    s.records = std::move(blocks);
    return s;
}

// A CPF record whose one section serves both frame uses.
inline tuning::CpfRecord KernelTuning(std::vector<tuning::Block> blocks) {
    tuning::CpfRecord cpf;
    cpf.sections = {KernelSection(std::move(blocks))};
    cpf.use = {{0, 0}};
    return cpf;
}

// A built container and the blob record that points at it.
class TuningBlob {
  public:
    explicit TuningBlob(const tuning::Container& c) : bytes_(tuning::BuildContainer(c)) {}
    explicit TuningBlob(const tuning::CpfRecord& cpf) : bytes_(tuning::BuildContainer(cpf)) {}
    TuningBlob(const TuningBlob&) = delete;
    TuningBlob& operator=(const TuningBlob&) = delete;

    const xo_binary_data* get() {
        blob_ = xo_binary_data{bytes_.data(), static_cast<uint32_t>(bytes_.size())};
        return &blob_;
    }

  private:
    std::vector<char> bytes_;
    xo_binary_data blob_{};
};

}  // namespace testing
}  // namespace velmozel
