// SPDX-License-Identifier: Apache-2.0
#include "interp/vector_forms.h"

#if defined(__aarch64__)
#include <sys/auxv.h>
#endif

namespace {

// Whether the processor runs the instructions of `form` beyond those of every processor of its architecture.
bool RunsWiderForm(VectorForm form) {
#if defined(__x86_64__)
    __builtin_cpu_init();
    switch (form) {
        case VectorForm::kAvx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
        case VectorForm::kAvx2:
            return __builtin_cpu_supports("avx2");
        default:
            return false;
    }
#elif defined(__aarch64__)
    // (the kernel tells which extensions the processor has, and user space may use, in the hardware caps)
    return form == VectorForm::kSve && (getauxval(AT_HWCAP) & HWCAP_SVE) != 0;
#else
    (void)form;
    return false;
#endif
}

}  // namespace

const char* VectorFormName(VectorForm form) {
    switch (form) {
#if defined(__x86_64__)
        case VectorForm::kAvx2:
            return "AVX2";
        case VectorForm::kAvx512:
            return "AVX-512";
#elif defined(__aarch64__)
        case VectorForm::kSve:
            return "SVE";
#endif
        default:
            return "any processor";
    }
}

bool ProcessorRuns(VectorForm form) {
    return form == VectorForm::kAnyProcessor || RunsWiderForm(form);
}

VectorForm WidestVectorForm() {
    static const VectorForm widest = [] {
        VectorForm w = VectorForm::kAnyProcessor;
        for (VectorForm form : kVectorForms)
            if (ProcessorRuns(form)) w = form;
        return w;
    }();
    return widest;
}
