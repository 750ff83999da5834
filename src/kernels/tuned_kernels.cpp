// SPDX-License-Identifier: Apache-2.0
#include "kernels/tuned_kernels.h"

// Scans the static kernel table for a block id.
const TunedKernel* FindTunedKernelOfBlock(int32_t block) {
    for (const TunedKernel& kernel : kTunedKernels) {
        // The ae row shares csc's block but comes later, so it is never returned.
        if (kernel.block == block) return &kernel;
    }
    return nullptr;
}
