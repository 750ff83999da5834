// SPDX-License-Identifier: Apache-2.0
#pragma once

// The instruction sets the engine's vector loops are compiled for, per architecture. Such a loop is written
// once, plainly enough for the compiler to turn it into vector instructions, and compiled once per form (a
// function with the form's target attribute that inlines it); with -ffp-contract=off each element gets
// exactly its own IEEE operations in every form, so every form gives the same bits and a loop takes the
// widest form the processor runs.
//
//   x86-64    kAnyProcessor (SSE2, every x86-64), kAvx2, kAvx512
//   aarch64   kAnyProcessor (Advanced SIMD, every aarch64), kSve (the Scalable Vector Extension, of any
//             vector length)
//   other     kAnyProcessor only
//
// A file with a loop compiled per form lists its functions in the order of kVectorForms, between the same
// #if lines as here.

#include <cstddef>

#if defined(__x86_64__)
#define VELMOZEL_TARGET_AVX2 gnu::target("avx2")
#define VELMOZEL_TARGET_AVX512 gnu::target("avx512f,avx512dq,avx512vl,avx512bw")
enum class VectorForm { kAnyProcessor, kAvx2, kAvx512 };
constexpr VectorForm kVectorForms[] = {VectorForm::kAnyProcessor, VectorForm::kAvx2, VectorForm::kAvx512};
#elif defined(__aarch64__)
#define VELMOZEL_TARGET_SVE gnu::target("+sve")
enum class VectorForm { kAnyProcessor, kSve };
constexpr VectorForm kVectorForms[] = {VectorForm::kAnyProcessor, VectorForm::kSve};
#else
enum class VectorForm { kAnyProcessor };
constexpr VectorForm kVectorForms[] = {VectorForm::kAnyProcessor};
#endif

constexpr size_t kVectorFormCount = sizeof(kVectorForms) / sizeof(kVectorForms[0]);

// The form's name, as tests and messages give it ("any processor", "AVX2", ...).
const char* VectorFormName(VectorForm form);

// Whether this processor runs `form`.
bool ProcessorRuns(VectorForm form);

// The widest form this processor runs, found on the first call (rather than by the loader, through an
// indirect function, which runs before a sanitizer's runtime is ready and is unknown to some C libraries).
VectorForm WidestVectorForm();

// Of the forms of a function, listed in the order of kVectorForms, the one compiled for `form`.
template <class F>
F FormOf(VectorForm form, F const (&forms)[kVectorFormCount]) {
    return forms[static_cast<size_t>(form)];
}
