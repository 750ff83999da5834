// SPDX-License-Identifier: Apache-2.0
#pragma once

// A tuning container read the way the engine reads it: a private copy of the bytes, its CPF records relocated
// in place, and one machine array per tuning record and frame-use index (one row of empty cells without
// records).

#include <memory>
#include <vector>

#include "interp/init_domain_list.h"
#include "tuning/container.h"
#include "tuning/writer.h"
#include "velmozel/types.h"

namespace velmozel {
namespace testing {

class LoadedTuning {
  public:
    explicit LoadedTuning(std::vector<char> blob);
    explicit LoadedTuning(const tuning::CpfRecord& cpf) : LoadedTuning(tuning::BuildContainer(cpf)) {}
    explicit LoadedTuning(const tuning::Container& c) : LoadedTuning(tuning::BuildContainer(c)) {}
    ~LoadedTuning();
    LoadedTuning(const LoadedTuning&) = delete;
    LoadedTuning& operator=(const LoadedTuning&) = delete;

    // Whether the container was read; when not, cpffs() is empty (the engine then runs on defaults).
    bool ok() const { return ok_; }
    const std::vector<CPFF*>& cpffs() const { return cpffs_; }
    const Array2DInterpMachine& machines() const { return machines_; }
    int domain_count(size_t record, int use_ind) const { return counts_[2 * record + use_ind]; }

  private:
    std::unique_ptr<char[]> copy_;  // exactly the blob's size, so the sanitizer sees any read past its end
    bool ok_ = false;
    std::vector<CPFF*> cpffs_;
    Array2DInterpMachine machines_;
    std::vector<int> counts_;
    std::vector<std::unique_ptr<InterpMachine[]>> arrays_;  // the machines the cells point to
};

// A runtime record with no inputs: every pointer null, frame use 0, tuning index 0.
OrlaZelRuntimeParams EmptyRuntime();

}  // namespace testing
}  // namespace velmozel
