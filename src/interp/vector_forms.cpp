// SPDX-License-Identifier: Apache-2.0
#include "interp/vector_forms.h"

// Asks the running processor which vector instructions it supports, and from that picks once the
// widest form it can run.
bool ProcessorRuns(VectorForm form) {
    __builtin_cpu_init();
    switch (form) {
        case VectorForm::kAvx512:
            // All four subsets are required: a processor with only avx512f gets false here.
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
        case VectorForm::kAvx2:
            return __builtin_cpu_supports("avx2");
        default:
            return true;
    }
}

VectorForm WidestVectorForm() {
    // Tested widest first, on the first call only; later calls reuse the result.
    static const VectorForm widest = ProcessorRuns(VectorForm::kAvx512) ? VectorForm::kAvx512
                                     : ProcessorRuns(VectorForm::kAvx2) ? VectorForm::kAvx2
                                                                        : VectorForm::kAnyProcessor;
    return widest;
}
