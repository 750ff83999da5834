// SPDX-License-Identifier: Apache-2.0
#include "support/loaded_tuning.h"

#include <algorithm>

namespace velmozel {
namespace testing {

LoadedTuning::LoadedTuning(std::vector<char> blob) : copy_(new char[blob.size()]) {
    std::copy(blob.begin(), blob.end(), copy_.get());
    ok_ = ReadCpffContainer(copy_.get(), blob.size(), cpffs_);
    if (!ok_) cpffs_.clear();
    // Without records, one row of two null cells remains and the loop below leaves the machine
    // count alone.
    const size_t rows = cpffs_.empty() ? 1 : cpffs_.size();
    machines_.cells.assign(2 * rows, nullptr);
    counts_.assign(2 * rows, 0);
    for (size_t i = 0; i < cpffs_.size(); ++i) {
        for (int use = 0; use < 2; ++use) {
            arrays_.push_back(
                InitDomainList(cpffs_[i], static_cast<xo_ume_frame_use>(use), counts_[2 * i + use]));
            // Each record takes two neighbouring cells, so record 1 with use 1 lands in cell 3.
            // The raw pointer stays valid as arrays_ grows, because only the owning pointers move,
            // not the machines.
            machines_.cells[2 * i + use] = arrays_.back().get();
            ++machines_.count;
        }
    }
}

LoadedTuning::~LoadedTuning() = default;

OrlaZelRuntimeParams EmptyRuntime() {
    OrlaZelRuntimeParams rt{};
    return rt;
}

}  // namespace testing
}  // namespace velmozel
