// SPDX-License-Identifier: Apache-2.0
#include "interp/bracketed_blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "interp/conversions.h"
#include "interp/void_buffer.h"
#include "tuning/cpf.h"

namespace {

// Elements are blended a row of at most this many at a time, in doubles on the stack: the rows of the four
// nodes around the gage values, the two outer blends and the result fit in the first-level cache.
constexpr long long kRow = 64;
// Parameters of fewer elements are blended one element at a time: the rows' loops cost more to enter than
// they save on so few.
constexpr long long kShortestRow = 8;

// One bracketed axis at its gage value, as the rows are blended along it. What does not depend on the
// elements is decided once: the nearest rule, and a linear bracket whose nodes (nearly) coincide, take one
// node's value whatever the values are.
struct AxisBlend {
    enum Kind { kLo, kHi, kLinear };

    AxisBlend(InterpMachine::Bracket const& b, float gage_value)
        : x0(b.x_lo), x1(b.x_hi), d(b.x_lo - b.x_hi), x(gage_value) {
        if (b.nearest)
            kind = NearestValue(x0, 0.0, x1, 1.0, x) == 0.0 ? kLo : kHi;
        else
            kind = std::fabs(d) < 1e-11 ? kLo : kLinear;
    }

    Kind kind;
    double x0, x1, d, x;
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

// The plain loops below are what the compiler turns into vector instructions, of every width the function
// calling them is compiled for: each element still gets exactly its own IEEE operations (the build passes
// -ffp-contract=off, so nothing is fused), so every width gives the same bits.

// Row `n` elements of type T from `first` on, as doubles.
template <class T>
[[gnu::always_inline]] inline void LoadRow(void const* data, long long first, long long n, double* row) {
    for (long long i = 0; i < n; ++i) row[i] = static_cast<double>(LoadUnaligned<T>(data, first + i));
}

// r = LinearValue(x0, y0, x1, y1, x) element by element, or one node's row, as the blend's kind says.
[[gnu::always_inline]] inline double const* BlendRows(AxisBlend const& b, double const* y0, double const* y1,
                                                      long long n, double* r) {
    switch (b.kind) {
        case AxisBlend::kLo:
            return y0;
        case AxisBlend::kHi:
            return y1;
        default:
            for (long long i = 0; i < n; ++i) r[i] = LinearValue(b.x0, y0[i], b.x1, y1[i], b.x);
            return r;
    }
}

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

// Every element of type T blended along the axes one element at a time, for parameters too short for rows to
// pay.
template <class T>
[[gnu::always_inline]] inline bool BlendEachAs(BracketedAxes const& a, void const* data, long long e_count,
                                               int store_width, void* out) {
    auto element = [&](long long node, long long e) {
        return static_cast<double>(LoadUnaligned<T>(data, node + e));
    };
    auto value = [](AxisBlend const& b, double y0, double y1) {
        return b.kind == AxisBlend::kLo   ? y0
               : b.kind == AxisBlend::kHi ? y1
                                          : LinearValue(b.x0, y0, b.x1, y1, b.x);
    };
    double result[kRow];
    const Corners c(a, e_count);
    if (a.axis_count == 1) {
        const AxisBlend blend(a.brackets[0], a.gage_values[0]);
        for (long long e = 0; e < e_count; ++e)
            result[e] = value(blend, element(c.c00, e), element(c.c10, e));
    } else {
        const AxisBlend outer(a.brackets[0], a.gage_values[0]);
        const AxisBlend inner(a.brackets[1], a.gage_values[1]);
        for (long long e = 0; e < e_count; ++e)
            result[e] = value(inner, value(outer, element(c.c00, e), element(c.c10, e)),
                              value(outer, element(c.c01, e), element(c.c11, e)));
    }
    StoreRowAs(store_width, result, e_count, out, 0);
    return true;
}

// Every element of type T blended along the axes, a row at a time.
template <class T>
[[gnu::always_inline]] inline bool BlendAs(BracketedAxes const& a, void const* data, long long e_count,
                                           int store_width, void* out) {
    double lo0[kRow], hi0[kRow], lo1[kRow], hi1[kRow], at_lo1[kRow], at_hi1[kRow], result[kRow];
    const Corners c(a, e_count);
    if (a.axis_count == 1) {
        // Step C along the only axis.
        const AxisBlend blend(a.brackets[0], a.gage_values[0]);
        for (long long e = 0; e < e_count; e += kRow) {
            const long long n = std::min(kRow, e_count - e);
            LoadRow<T>(data, c.c00 + e, n, lo0);
            LoadRow<T>(data, c.c10 + e, n, hi0);
            StoreRowAs(store_width, BlendRows(blend, lo0, hi0, n, result), n, out, e);
        }
        return true;
    }
    if (a.axis_count == 2) {
        // Step C along the outer axis at the inner axis's two nodes, then along the inner axis.
        const AxisBlend outer(a.brackets[0], a.gage_values[0]);
        const AxisBlend inner(a.brackets[1], a.gage_values[1]);
        // An inner blend that takes one node needs the outer blend at that node only.
        const bool need_lo1 = inner.kind != AxisBlend::kHi;
        const bool need_hi1 = inner.kind != AxisBlend::kLo;
        for (long long e = 0; e < e_count; e += kRow) {
            const long long n = std::min(kRow, e_count - e);
            double const* y_lo1 = at_lo1;
            double const* y_hi1 = at_hi1;
            if (need_lo1) {
                LoadRow<T>(data, c.c00 + e, n, lo0);
                LoadRow<T>(data, c.c10 + e, n, hi0);
                y_lo1 = BlendRows(outer, lo0, hi0, n, at_lo1);
            }
            if (need_hi1) {
                LoadRow<T>(data, c.c01 + e, n, lo1);
                LoadRow<T>(data, c.c11 + e, n, hi1);
                y_hi1 = BlendRows(outer, lo1, hi1, n, at_hi1);
            }
            StoreRowAs(store_width, BlendRows(inner, y_lo1, y_hi1, n, result), n, out, e);
        }
        return true;
    }
    return false;
}

// BlendElements for the element type of `type`, compiled once for every x86-64 (SSE2), once for processors
// with AVX2 and once for AVX-512; the loader picks the widest the processor runs.
[[gnu::flatten, gnu::target_clones("default", "avx2", "arch=x86-64-v4")]] bool Blend(
    BracketedAxes const& a, Type type, void const* data, long long e_count, int store_width, void* out) {
    if (e_count < 1 || data == nullptr) return false;
    return WithElementType(type, [&](auto zero) {
        using T = decltype(zero);
        if (e_count < kShortestRow && (a.axis_count == 1 || a.axis_count == 2))
            return BlendEachAs<T>(a, data, e_count, store_width, out);
        return BlendAs<T>(a, data, e_count, store_width, out);
    });
}

}  // namespace

bool BlendElements(BracketedAxes const& axes, Type type, void const* data, long long e_count, int store_width,
                   void* out) {
    return Blend(axes, type, data, e_count, store_width, out);
}
