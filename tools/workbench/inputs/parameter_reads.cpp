// SPDX-License-Identifier: Apache-2.0
#include "inputs/parameter_reads.h"

namespace velmozel::workbench {

// Scans the table of tuned reads from its first row to its last: by parameter it collects every
// match, possibly none; by field it stops at the first. The results point into the table itself,
// not to copies.
std::vector<const TunedParamSpec*> ReadsOf(int block, int param_id) {
    std::vector<const TunedParamSpec*> reads;
    size_t count = 0;
    const TunedParamSpec* table = TunedParams(count);
    for (size_t i = 0; i < count; ++i)
        if (table[i].block == block && table[i].param_id == param_id) reads.push_back(&table[i]);
    return reads;
}

const TunedParamSpec* ReadOfField(int block, const std::string& field) {
    size_t count = 0;
    const TunedParamSpec* table = TunedParams(count);
    for (size_t i = 0; i < count; ++i)
        if (table[i].block == block && field == table[i].field.name) return &table[i];
    return nullptr;
}

}  // namespace velmozel::workbench
