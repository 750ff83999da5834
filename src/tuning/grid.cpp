// SPDX-License-Identifier: Apache-2.0
#include "tuning/grid.h"

namespace {

bool IsKnownInterpolation(int32_t t) {
    return t == INTERPOLATION_LINEAR || t == INTERPOLATION_NEAREST;
}

}  // namespace

GridFault GageGridFault(uint8_t node_count, bool has_nodes, int32_t interpolation) {
    if (node_count == 0 || !has_nodes) return GridFault::kGageWithoutNodes;
    if (!IsKnownInterpolation(interpolation)) return GridFault::kUnknownInterpolation;
    return GridFault::kGridValid;
}
