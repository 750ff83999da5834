// SPDX-License-Identifier: Apache-2.0
#pragma once

// The instruction sets the engine's vector loops are compiled for. Such a loop is written once, plainly
// enough for the compiler to turn it into vector instructions, and compiled once per form (a function with
// the form's target attribute that inlines it); with -ffp-contract=off every form gives the same bits, so a
// loop takes the widest form the processor runs.

// The target attributes of the two wider forms, as ProcessorRuns checks them.
#define VELMOZEL_TARGET_AVX2 gnu::target("avx2")
#define VELMOZEL_TARGET_AVX512 gnu::target("avx512f,avx512dq,avx512vl,avx512bw")

enum class VectorForm { kAnyProcessor, kAvx2, kAvx512 };

// Whether this processor runs `form`.
bool ProcessorRuns(VectorForm form);

// The widest form this processor runs, found on the first call (rather than by the loader, through an
// indirect function, which runs before a sanitizer's runtime is ready and is unknown to some C libraries).
VectorForm WidestVectorForm();

// Of the three forms of a function, the one compiled for `form`.
template <class F>
F FormOf(VectorForm form, F any_processor, F avx2, F avx512) {
    switch (form) {
        case VectorForm::kAvx512:
            return avx512;
        case VectorForm::kAvx2:
            return avx2;
        default:
            return any_processor;
    }
}
