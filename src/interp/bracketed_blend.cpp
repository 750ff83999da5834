// SPDX-License-Identifier: Apache-2.0
#include "interp/bracketed_blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "interp/conversions.h"
#include "interp/void_buffer.h"
#include "tuning/cpf.h"

namespace {

// Elements are blended a row of at most this many at a time, their results kept in doubles on the stack.
constexpr long long kRow = 64;

// One bracketed axis at its gage value, as the rows are blended along it. What does not depend on the
// elements is decided once: the nearest rule, and a linear bracket whose nodes (nearly) coincide, take one
// node's value whatever the values are.
struct AxisBlend {
    enum Kind { kLo, kHi, kLinear };

    AxisBlend() = default;
    AxisBlend(InterpMachine::Bracket const& b, float gage_value) : x0(b.x_lo), x1(b.x_hi), x(gage_value) {
        if (b.nearest)
            kind = NearestValue(x0, 0.0, x1, 1.0, x) == 0.0 ? kLo : kHi;
        else
            kind = NodesCoincide(x0, x1) ? kLo : kLinear;
    }

    Kind kind = kLo;
    double x0 = 0.0, x1 = 0.0, x = 0.0;
};

// Where the elements of the nodes around the gage values start: c<i><j> is the node at bracket end i of the
// outer axis (0 lo, 1 hi) and j of the inner one; with one axis, c00 and c10.
struct Corners {
    Corners(BracketedAxes const& a, long long e_count) {
        const InterpMachine::Bracket& b0 = a.brackets[0];
        if (a.axis_count == 1) {
            c00 = e_count * b0.lo;
            c10 = e_count * b0.hi;
            return;
        }
        const InterpMachine::Bracket& b1 = a.brackets[1];
        auto node = [&](int i, int j) { return e_count * (i * a.inner_nodes + j); };
        c00 = node(b0.lo, b1.lo);
        c10 = node(b0.hi, b1.lo);
        c01 = node(b0.lo, b1.hi);
        c11 = node(b0.hi, b1.hi);
    }

    long long c00 = 0, c10 = 0, c01 = 0, c11 = 0;
};

// The loops below are plain enough for the compiler to turn them into vector instructions, of every width the
// function calling them is compiled for; each element still gets exactly its own IEEE operations (the build
// passes -ffp-contract=off, so nothing is fused), so every width gives the same bits.

// Stores the integer part of r + 0.5 of each element, its low bits in the width of S (StoreLowBits).
template <class S>
[[gnu::always_inline]] inline void StoreRow(double const* r, long long n, void* out, long long first) {
    for (long long i = 0; i < n; ++i) {
        const S bits = static_cast<S>(static_cast<uint64_t>(velmozel::AddHalfTruncate<int64_t>(r[i])));
        std::memcpy(static_cast<char*>(out) + (first + i) * static_cast<long long>(sizeof(S)), &bits,
                    sizeof(S));
    }
}

[[gnu::always_inline]] inline void StoreRowAs(int store_width, double const* r, long long n, void* out,
                                              long long first) {
    switch (store_width) {
        case 1:
            return StoreRow<uint8_t>(r, n, out, first);
        case 2:
            return StoreRow<uint16_t>(r, n, out, first);
        default:
            return StoreRow<uint32_t>(r, n, out, first);
    }
}

// Every element of type T blended along the axes, a row of at most kRow at a time: the row's results are
// computed in doubles, then stored. An axis whose blend takes one node is no axis at all: its node is folded
// into the corners, and the row blends linearly along the axes left, in a loop the compiler vectorises.
template <class T>
[[gnu::always_inline]] inline bool BlendAs(BracketedAxes const& a, void const* data, long long e_count,
                                           int store_width, void* out) {
    if (a.axis_count != 1 && a.axis_count != 2) return false;
    auto y = [&](long long node, long long e) {
        return static_cast<double>(LoadUnaligned<T>(data, node + e));
    };
    const Corners c(a, e_count);
    const AxisBlend outer(a.brackets[0], a.gage_values[0]);
    const AxisBlend inner = a.axis_count == 2 ? AxisBlend(a.brackets[1], a.gage_values[1]) : AxisBlend();
    const bool outer_linear = outer.kind == AxisBlend::kLinear;
    const bool inner_linear = inner.kind == AxisBlend::kLinear;
    // The corners along the one linear axis (when there is one), or the node taken (when there is none).
    long long lo = c.c00;
    long long hi = c.c10;
    AxisBlend const* along = &outer;
    if (a.axis_count == 1) {
        if (!outer_linear) lo = outer.kind == AxisBlend::kLo ? c.c00 : c.c10;
    } else if (outer_linear && !inner_linear) {
        // Along the outer axis at the inner axis's node.
        lo = inner.kind == AxisBlend::kLo ? c.c00 : c.c01;
        hi = inner.kind == AxisBlend::kLo ? c.c10 : c.c11;
    } else if (!outer_linear) {
        // Along the inner axis at the outer axis's node (or at the node both take).
        lo = outer.kind == AxisBlend::kLo ? c.c00 : c.c10;
        hi = outer.kind == AxisBlend::kLo ? c.c01 : c.c11;
        along = &inner;
        if (!inner_linear && inner.kind == AxisBlend::kHi) lo = hi;
    }
    const int linear_axes = (outer_linear ? 1 : 0) + (a.axis_count == 2 && inner_linear ? 1 : 0);
    const AxisBlend& b = *along;
    double result[kRow];
    for (long long e0 = 0; e0 < e_count; e0 += kRow) {
        const long long n = std::min(kRow, e_count - e0);
        if (linear_axes == 2) {
            // Step C along the outer axis at the inner axis's two nodes, then along the inner axis.
            for (long long i = 0; i < n; ++i) {
                const long long e = e0 + i;
                const double at_lo1 = LinearBlend(outer.x0, y(c.c00, e), outer.x1, y(c.c10, e), outer.x);
                const double at_hi1 = LinearBlend(outer.x0, y(c.c01, e), outer.x1, y(c.c11, e), outer.x);
                result[i] = LinearBlend(inner.x0, at_lo1, inner.x1, at_hi1, inner.x);
            }
        } else if (linear_axes == 1) {
            for (long long i = 0; i < n; ++i)
                result[i] = LinearBlend(b.x0, y(lo, e0 + i), b.x1, y(hi, e0 + i), b.x);
        } else {
            for (long long i = 0; i < n; ++i) result[i] = y(lo, e0 + i);
        }
        StoreRowAs(store_width, result, n, out, e0);
    }
    return true;
}

// BlendElements for the element type of `type`. Each form below instantiates its own (`Form` tells them
// apart), so that the compiler inlines all of it into that form instead of sharing one copy between them.
template <int Form>
[[gnu::always_inline]] inline bool Blend(BracketedAxes const& a, Type type, void const* data,
                                         long long e_count, int store_width, void* out) {
    if (e_count < 1 || data == nullptr) return false;
    return WithElementType(
        type, [&](auto zero) { return BlendAs<decltype(zero)>(a, data, e_count, store_width, out); });
}

// Blend compiled once for every x86-64 (SSE2), once for processors with AVX2 and once for AVX-512. Everything
// it calls is inlined into each, so no code for the wider instructions reaches a function every processor
// runs.
[[gnu::flatten]] bool BlendForAnyProcessor(BracketedAxes const& a, Type type, void const* data,
                                           long long e_count, int store_width, void* out) {
    return Blend<1>(a, type, data, e_count, store_width, out);
}

[[gnu::flatten, gnu::target("avx2")]] bool BlendForAvx2(BracketedAxes const& a, Type type, void const* data,
                                                        long long e_count, int store_width, void* out) {
    return Blend<2>(a, type, data, e_count, store_width, out);
}

[[gnu::flatten, gnu::target("avx512f,avx512dq,avx512vl,avx512bw")]] bool BlendForAvx512(
    BracketedAxes const& a, Type type, void const* data, long long e_count, int store_width, void* out) {
    return Blend<3>(a, type, data, e_count, store_width, out);
}

using BlendFunction = bool (*)(BracketedAxes const&, Type, void const*, long long, int, void*);

BlendFunction FunctionOf(BlendForm form) {
    switch (form) {
        case BlendForm::kAvx512:
            return BlendForAvx512;
        case BlendForm::kAvx2:
            return BlendForAvx2;
        default:
            return BlendForAnyProcessor;
    }
}

}  // namespace

bool ProcessorRuns(BlendForm form) {
    __builtin_cpu_init();
    switch (form) {
        case BlendForm::kAvx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
        case BlendForm::kAvx2:
            return __builtin_cpu_supports("avx2");
        default:
            return true;
    }
}

bool BlendElements(BracketedAxes const& axes, Type type, void const* data, long long e_count, int store_width,
                   void* out) {
    // The widest form this processor runs, chosen on the first call rather than by the loader (an indirect
    // function), which runs before a sanitizer's runtime is ready and is unknown to some C libraries.
    static const BlendFunction widest =
        FunctionOf(ProcessorRuns(BlendForm::kAvx512) ? BlendForm::kAvx512
                   : ProcessorRuns(BlendForm::kAvx2) ? BlendForm::kAvx2
                                                     : BlendForm::kAnyProcessor);
    return widest(axes, type, data, e_count, store_width, out);
}

bool BlendElementsAs(BlendForm form, BracketedAxes const& axes, Type type, void const* data,
                     long long e_count, int store_width, void* out) {
    return FunctionOf(form)(axes, type, data, e_count, store_width, out);
}
