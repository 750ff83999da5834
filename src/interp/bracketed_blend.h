// SPDX-License-Identifier: Apache-2.0
#pragma once

// The per-element step of a gage-grid interpolation: every element of a parameter blended along the axes
// already bracketed at the frame's gage values, several elements at a time.
//
// Each element gets exactly the IEEE operations of the one-element rule (LinearValue or NearestValue per
// axis, in double, then the integer part of r + 0.5 stored in the output width), whatever the number of
// elements operated on together: the build passes -ffp-contract=off, so no operation is fused. How many
// elements go together is chosen once, from what the processor offers; every choice gives the same bits.

#include <cmath>

#include "interp/interp_machine.h"
#include "interp/vector_forms.h"

// The one-element rules of an axis: linear between nodes (x0, y0) and (x1, y1), taking y0 when the nodes
// (nearly) coincide; and nearest node, a tie taking the lower one.
inline bool NodesCoincide(double x0, double x1) {
    return std::fabs(x0 - x1) < 1e-11;
}

// The linear rule between nodes that do not coincide.
inline double LinearBlend(double x0, double y0, double x1, double y1, double x) {
    return (x0 * y1 - x1 * y0) / (x0 - x1) + x * ((y0 - y1) / (x0 - x1));
}

// The linear rule with its two divisions by x0 - x1 made as multiplications by `inverse`, which must be
// exactly 1 / (x0 - x1) (ExactInverse): multiplying by an exact inverse rounds the same exact quotient the
// division rounds, so the two give the same bits, and a multiplication costs a fraction of a division.
inline double LinearBlendByInverse(double x0, double y0, double x1, double y1, double x, double inverse) {
    return (x0 * y1 - x1 * y0) * inverse + x * ((y0 - y1) * inverse);
}

// Whether 1 / d is exactly a double (d is plus or minus a power of two whose inverse is a normal number, as
// the node distances of gain axes often are), and that inverse.
inline bool ExactInverse(double d, double* inverse) {
    int exponent = 0;
    if (std::fabs(std::frexp(d, &exponent)) != 0.5) return false;
    *inverse = 1.0 / d;
    return std::isnormal(*inverse);
}

inline double LinearValue(double x0, double y0, double x1, double y1, double x) {
    return NodesCoincide(x0, x1) ? y0 : LinearBlend(x0, y0, x1, y1, x);
}

inline double NearestValue(double x0, double y0, double x1, double y1, double x) {
    return (x1 - x < x - x0) ? y1 : y0;
}

// The axes of one interpolation, bracketed at its gage values.
struct BracketedAxes {
    int axis_count;                          // 1 or 2
    InterpMachine::Bracket const* brackets;  // one per axis
    float const* gage_values;                // one per axis
    long long inner_nodes;                   // nodes of axis 1 (unused with one axis)
};

// How the elements are blended along the bracketed axes, the same for every parameter over the domain at
// those gage values, so decided once: an axis whose blend takes one node (the nearest rule, or a linear
// bracket whose nodes coincide) is folded into the nodes read, and the elements blend linearly along the axes
// left.
struct AxesBlend {
    bool valid = false;   // the axis count was 1 or 2
    int linear_axes = 0;  // 0, 1 or 2
    // The nodes read, numbered in row-major order of the axes: with two linear axes the corners (outer lo,
    // inner lo), (hi, lo), (lo, hi), (hi, hi); with one, the lower and upper end along it; with none, the
    // node taken.
    long long nodes[4] = {0, 0, 0, 0};
    // Each linear axis (the outer one first): its lower and upper node positions and the gage value.
    double x0[2] = {0.0, 0.0};
    double x1[2] = {0.0, 0.0};
    double x[2] = {0.0, 0.0};
    // Whether the first linear axis's nodes lie a power of two apart, and 1 / (x0[0] - x1[0]) then: its
    // blends multiply by the inverse (LinearBlendByInverse).
    bool first_by_inverse = false;
    double first_inverse = 0.0;
};

AxesBlend BlendOf(BracketedAxes const& axes);

// The blend of the axes of `machine` at `gage_values` (one per axis): every axis bracketed (BracketAxis),
// then BlendOf. A machine of other than one or two axes gives a blend that is not valid.
AxesBlend BlendAt(InterpMachine const& machine, float const* gage_values);

// Blends the `e_count` elements per node of type `type` at `data` (nodes in row-major order of the axes)
// into `out`, `store_width` bytes (1, 2 or 4) per element. Returns false, writing nothing, when `e_count` is
// below 1, `data` is null or the axis count was not 1 or 2.
bool BlendElements(AxesBlend const& blend, Type type, void const* data, long long e_count, int store_width,
                   void* out);

// BlendElements in the given form, which the processor must run (for tests).
bool BlendElementsAs(VectorForm form, AxesBlend const& blend, Type type, void const* data, long long e_count,
                     int store_width, void* out);

// What the account of a frame tells of a blend. Element `e` of the `e_count` elements per node at `data`,
// blended as BlendElements blends it, before it is stored (BlendElements stores the integer part of this
// plus 0.5); 0 for an element or blend it does not blend.
double BlendedValue(AxesBlend const& blend, Type type, void const* data, long long e_count, long long e);
// The share of the upper node of an axis bracketed at `gage_value` in the blend: 0 or 1 where the axis takes
// one node (the nearest rule, or nodes that coincide).
double UpperNodeWeight(InterpMachine::Bracket const& bracket, float gage_value);
