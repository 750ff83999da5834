// SPDX-License-Identifier: Apache-2.0
#include "interp/bracketed_blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "interp/void_buffer.h"
#include "tuning/conversions.h"
#include "tuning/cpf.h"

namespace {

// Elements are blended a row of at most this many at a time, their results kept in doubles on the stack.
constexpr long long kRow = 64;
// Parameters of fewer elements are blended element by element, without a row's vector loops.
constexpr long long kFewElements = 4;

// One bracketed axis at its gage value: whether its blend takes one node (which), or blends linearly.
enum class AxisKind { kLo, kHi, kLinear };

AxisKind KindOf(InterpMachine::Bracket const& b, float gage_value) {
    if (b.nearest)
        return NearestValue(b.x_lo, 0.0, b.x_hi, 1.0, gage_value) == 0.0 ? AxisKind::kLo : AxisKind::kHi;
    return NodesCoincide(b.x_lo, b.x_hi) ? AxisKind::kLo : AxisKind::kLinear;
}

// The loops below are plain enough for the compiler to turn them into vector instructions, of every width the
// function calling them is compiled for; each element still gets exactly its own IEEE operations (the build
// passes -ffp-contract=off, so nothing is fused), so every width gives the same bits.

// Stores the integer part of r + 0.5 of each element, its low bits in the width of S (StoreLowBits). When
// every r + 0.5 of the row lies strictly between -2^31 - 1 and 2^31 (so none is NaN), its integer part is
// that of a 32-bit truncation, whose low bits are those of the 64-bit one: the row converts in 32 bits, a
// conversion the vector units have; otherwise each element saturates to 64 bits as AddHalfTruncate does.
template <class S>
[[gnu::always_inline]] inline void StoreRow(double const* r, long long n, void* out, long long first) {
    double v[kRow];
    int in_int32 = 1;
    for (long long i = 0; i < n; ++i) {
        v[i] = r[i] + 0.5;
        in_int32 &= (v[i] > -2147483649.0) & (v[i] < 2147483648.0);
    }
    char* to = static_cast<char*>(out) + first * static_cast<long long>(sizeof(S));
    if (in_int32) {
        for (long long i = 0; i < n; ++i) {
            const S bits = static_cast<S>(static_cast<uint32_t>(static_cast<int32_t>(v[i])));
            std::memcpy(to + i * static_cast<long long>(sizeof(S)), &bits, sizeof(S));
        }
        return;
    }
    for (long long i = 0; i < n; ++i) {
        const S bits = static_cast<S>(static_cast<uint64_t>(velmozel::AddHalfTruncate<int64_t>(r[i])));
        std::memcpy(to + i * static_cast<long long>(sizeof(S)), &bits, sizeof(S));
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

// Element e of the node whose elements start at `node`, as a double (every element type converts exactly).
template <class T>
[[gnu::always_inline]] inline double NodeElement(void const* data, long long node, long long e) {
    return static_cast<double>(LoadUnaligned<T>(data, node + e));
}

// The linear rule along the first linear axis of `b`.
template <bool ByInverse>
[[gnu::always_inline]] inline double AlongFirst(AxesBlend const& b, double y0, double y1) {
    return ByInverse ? LinearBlendByInverse(b.x0[0], y0, b.x1[0], y1, b.x[0], b.first_inverse)
                     : LinearBlend(b.x0[0], y0, b.x1[0], y1, b.x[0]);
}

// Element e blended along the `LinearAxes` linear axes of `b`, from the nodes whose elements start at
// n[0..3]; `ByInverse` when the first one multiplies by its inverse.
template <class T, int LinearAxes, bool ByInverse>
[[gnu::always_inline]] inline double BlendElement(AxesBlend const& b, void const* data, long long const* n,
                                                  long long e) {
    if (LinearAxes == 2) {
        // Step C along the outer axis at the inner axis's two nodes, then along the inner axis.
        const double at_lo1 =
            AlongFirst<ByInverse>(b, NodeElement<T>(data, n[0], e), NodeElement<T>(data, n[1], e));
        const double at_hi1 =
            AlongFirst<ByInverse>(b, NodeElement<T>(data, n[2], e), NodeElement<T>(data, n[3], e));
        return LinearBlend(b.x0[1], at_lo1, b.x1[1], at_hi1, b.x[1]);
    }
    if (LinearAxes == 1)
        return AlongFirst<ByInverse>(b, NodeElement<T>(data, n[0], e), NodeElement<T>(data, n[1], e));
    return NodeElement<T>(data, n[0], e);
}

// Where the elements of each node read start.
struct NodeStarts {
    NodeStarts(AxesBlend const& b, long long e_count) {
        for (int k = 0; k < 4; ++k) at[k] = b.nodes[k] * e_count;
    }
    long long at[4];
};

// A few elements of type T, one at a time.
template <class T, int LinearAxes, bool ByInverse>
[[gnu::always_inline]] inline void BlendFew(AxesBlend const& b, void const* data, long long e_count,
                                            int store_width, void* out) {
    const NodeStarts n(b, e_count);
    for (long long e = 0; e < e_count; ++e)
        StoreInterpolated(BlendElement<T, LinearAxes, ByInverse>(b, data, n.at, e), store_width, out, e);
}

// Every element of type T, a row of at most kRow at a time: the row's results are computed in doubles, then
// stored.
template <class T, int LinearAxes, bool ByInverse>
[[gnu::always_inline]] inline void BlendRows(AxesBlend const& b, void const* data, long long e_count,
                                             int store_width, void* out) {
    const NodeStarts n(b, e_count);
    double result[kRow];
    for (long long e0 = 0; e0 < e_count; e0 += kRow) {
        const long long count = std::min(kRow, e_count - e0);
        for (long long i = 0; i < count; ++i)
            result[i] = BlendElement<T, LinearAxes, ByInverse>(b, data, n.at, e0 + i);
        StoreRowAs(store_width, result, count, out, e0);
    }
}

template <class T, int LinearAxes, bool ByInverse, bool Few>
[[gnu::always_inline]] inline void BlendAs(AxesBlend const& b, void const* data, long long e_count,
                                           int store_width, void* out) {
    if (Few)
        BlendFew<T, LinearAxes, ByInverse>(b, data, e_count, store_width, out);
    else
        BlendRows<T, LinearAxes, ByInverse>(b, data, e_count, store_width, out);
}

template <class T, bool Few>
[[gnu::always_inline]] inline void Blend(AxesBlend const& b, void const* data, long long e_count,
                                         int store_width, void* out) {
    if (b.linear_axes == 2 && b.first_by_inverse)
        return BlendAs<T, 2, true, Few>(b, data, e_count, store_width, out);
    if (b.linear_axes == 2) return BlendAs<T, 2, false, Few>(b, data, e_count, store_width, out);
    if (b.linear_axes == 1 && b.first_by_inverse)
        return BlendAs<T, 1, true, Few>(b, data, e_count, store_width, out);
    if (b.linear_axes == 1) return BlendAs<T, 1, false, Few>(b, data, e_count, store_width, out);
    BlendAs<T, 0, false, Few>(b, data, e_count, store_width, out);
}

// The blend for the element type of `type`. Each form below instantiates its own (`Form` tells them apart),
// so that the compiler inlines all of it into that form instead of sharing one copy between them.
template <int Form, bool Few>
[[gnu::always_inline]] inline void Rows(AxesBlend const& b, Type type, void const* data, long long e_count,
                                        int store_width, void* out) {
    WithElementType(type, [&](auto zero) { Blend<decltype(zero), Few>(b, data, e_count, store_width, out); });
}

// A parameter of fewer than kFewElements elements, one element at a time: the same scalar operations on every
// processor, in a function of its own, so that most parameters do not pay for the set-up of the row forms
// (their vector registers and row buffers on an aligned stack).
[[gnu::flatten]] void FewElements(AxesBlend const& b, Type type, void const* data, long long e_count,
                                  int store_width, void* out) {
    Rows<0, true>(b, type, data, e_count, store_width, out);
}

// The rows compiled once per vector form (vector_forms.h). Everything they call is inlined into each, so no
// code for the wider instructions reaches a function every processor runs.
[[gnu::flatten]] void RowsForAnyProcessor(AxesBlend const& b, Type type, void const* data, long long e_count,
                                          int store_width, void* out) {
    Rows<1, false>(b, type, data, e_count, store_width, out);
}

using BlendFunction = void (*)(AxesBlend const&, Type, void const*, long long, int, void*);

#if defined(__x86_64__)
[[gnu::flatten, VELMOZEL_TARGET_AVX2]] void RowsForAvx2(AxesBlend const& b, Type type, void const* data,
                                                        long long e_count, int store_width, void* out) {
    Rows<2, false>(b, type, data, e_count, store_width, out);
}

[[gnu::flatten, VELMOZEL_TARGET_AVX512]] void RowsForAvx512(AxesBlend const& b, Type type, void const* data,
                                                            long long e_count, int store_width, void* out) {
    Rows<3, false>(b, type, data, e_count, store_width, out);
}

const BlendFunction kRowsPerForm[] = {RowsForAnyProcessor, RowsForAvx2, RowsForAvx512};
#elif defined(__aarch64__)
[[gnu::flatten, VELMOZEL_TARGET_SVE]] void RowsForSve(AxesBlend const& b, Type type, void const* data,
                                                      long long e_count, int store_width, void* out) {
    Rows<2, false>(b, type, data, e_count, store_width, out);
}

const BlendFunction kRowsPerForm[] = {RowsForAnyProcessor, RowsForSve};
#else
const BlendFunction kRowsPerForm[] = {RowsForAnyProcessor};
#endif

BlendFunction FunctionOf(VectorForm form) {
    return FormOf(form, kRowsPerForm);
}

// BlendElements with the rows of `rows`.
bool BlendWith(BlendFunction rows, AxesBlend const& b, Type type, void const* data, long long e_count,
               int store_width, void* out) {
    if (!b.valid || e_count < 1 || data == nullptr) return false;
    if (e_count < kFewElements)
        FewElements(b, type, data, e_count, store_width, out);
    else
        rows(b, type, data, e_count, store_width, out);
    return true;
}

}  // namespace

AxesBlend BlendOf(BracketedAxes const& a) {
    AxesBlend b;
    if (a.axis_count != 1 && a.axis_count != 2) return b;
    b.valid = true;
    const InterpMachine::Bracket& b0 = a.brackets[0];
    if (a.axis_count == 1) {
        const AxisKind kind = KindOf(b0, a.gage_values[0]);
        if (kind == AxisKind::kLinear) {
            b.linear_axes = 1;
            b.nodes[0] = b0.lo;
            b.nodes[1] = b0.hi;
            b.x0[0] = b0.x_lo;
            b.x1[0] = b0.x_hi;
            b.x[0] = a.gage_values[0];
            b.first_by_inverse = ExactInverse(b.x0[0] - b.x1[0], &b.first_inverse);
        } else {
            b.nodes[0] = kind == AxisKind::kLo ? b0.lo : b0.hi;
        }
        return b;
    }
    const InterpMachine::Bracket& b1 = a.brackets[1];
    auto node = [&](int i, int j) { return i * a.inner_nodes + j; };
    const AxisKind outer = KindOf(b0, a.gage_values[0]);
    const AxisKind inner = KindOf(b1, a.gage_values[1]);
    // The node an axis that takes one node takes.
    const int outer_node = outer == AxisKind::kHi ? b0.hi : b0.lo;
    const int inner_node = inner == AxisKind::kHi ? b1.hi : b1.lo;
    auto linear = [&](int k, InterpMachine::Bracket const& br, float x) {
        b.x0[k] = br.x_lo;
        b.x1[k] = br.x_hi;
        b.x[k] = x;
    };
    if (outer == AxisKind::kLinear && inner == AxisKind::kLinear) {
        b.linear_axes = 2;
        b.nodes[0] = node(b0.lo, b1.lo);
        b.nodes[1] = node(b0.hi, b1.lo);
        b.nodes[2] = node(b0.lo, b1.hi);
        b.nodes[3] = node(b0.hi, b1.hi);
        linear(0, b0, a.gage_values[0]);
        linear(1, b1, a.gage_values[1]);
    } else if (outer == AxisKind::kLinear) {
        // Along the outer axis at the inner axis's node.
        b.linear_axes = 1;
        b.nodes[0] = node(b0.lo, inner_node);
        b.nodes[1] = node(b0.hi, inner_node);
        linear(0, b0, a.gage_values[0]);
    } else if (inner == AxisKind::kLinear) {
        // Along the inner axis at the outer axis's node.
        b.linear_axes = 1;
        b.nodes[0] = node(outer_node, b1.lo);
        b.nodes[1] = node(outer_node, b1.hi);
        linear(0, b1, a.gage_values[1]);
    } else {
        b.nodes[0] = node(outer_node, inner_node);
    }
    if (b.linear_axes > 0) b.first_by_inverse = ExactInverse(b.x0[0] - b.x1[0], &b.first_inverse);
    return b;
}

AxesBlend BlendAt(InterpMachine const& machine, float const* gage_values) {
    const int axis_count = machine.axis_count;
    if (axis_count != 1 && axis_count != 2) return AxesBlend();
    InterpMachine::Bracket brackets[2] = {};
    for (int k = 0; k < axis_count; ++k) brackets[k] = machine.BracketAxis(k, gage_values[k]);
    // The nodes of a parameter lie in row-major order of the axes.
    const long long inner_nodes = axis_count == 2 ? machine.gages[machine.axes[1]].node_count : 0;
    return BlendOf(BracketedAxes{axis_count, brackets, gage_values, inner_nodes});
}

bool BlendElements(AxesBlend const& blend, Type type, void const* data, long long e_count, int store_width,
                   void* out) {
    static const BlendFunction widest = FunctionOf(WidestVectorForm());
    return BlendWith(widest, blend, type, data, e_count, store_width, out);
}

bool BlendElementsAs(VectorForm form, AxesBlend const& blend, Type type, void const* data, long long e_count,
                     int store_width, void* out) {
    return BlendWith(FunctionOf(form), blend, type, data, e_count, store_width, out);
}

double BlendedValue(AxesBlend const& b, Type type, void const* data, long long e_count, long long e) {
    if (!b.valid || data == nullptr || e < 0 || e >= e_count) return 0.0;
    const NodeStarts n(b, e_count);
    return WithElementType(type, [&](auto zero) {
        using T = decltype(zero);
        if (b.linear_axes == 2 && b.first_by_inverse) return BlendElement<T, 2, true>(b, data, n.at, e);
        if (b.linear_axes == 2) return BlendElement<T, 2, false>(b, data, n.at, e);
        if (b.linear_axes == 1 && b.first_by_inverse) return BlendElement<T, 1, true>(b, data, n.at, e);
        if (b.linear_axes == 1) return BlendElement<T, 1, false>(b, data, n.at, e);
        return BlendElement<T, 0, false>(b, data, n.at, e);
    });
}

double UpperNodeWeight(InterpMachine::Bracket const& b, float gage_value) {
    switch (KindOf(b, gage_value)) {
        case AxisKind::kLo:
            return 0.0;
        case AxisKind::kHi:
            return 1.0;
        case AxisKind::kLinear:
            break;
    }
    return (static_cast<double>(gage_value) - b.x_lo) / (b.x_hi - b.x_lo);
}
