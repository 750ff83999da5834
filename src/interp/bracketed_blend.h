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

// The one-element rules of an axis: linear between nodes (x0, y0) and (x1, y1), taking y0 when the nodes
// (nearly) coincide; and nearest node, a tie taking the lower one.
inline bool NodesCoincide(double x0, double x1) {
    return std::fabs(x0 - x1) < 1e-11;
}

// The linear rule between nodes that do not coincide.
inline double LinearBlend(double x0, double y0, double x1, double y1, double x) {
    return (x0 * y1 - x1 * y0) / (x0 - x1) + x * ((y0 - y1) / (x0 - x1));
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

// Blends the `e_count` elements per node of type `type` at `data` (nodes in row-major order of the axes)
// into `out`, `store_width` bytes (1, 2 or 4) per element. Returns false, writing nothing, when `e_count` is
// below 1, `data` is null or the axis count is not 1 or 2.
bool BlendElements(BracketedAxes const& axes, Type type, void const* data, long long e_count, int store_width,
                   void* out);

// The forms of BlendElements, one per instruction set, every one giving the same bits; BlendElements takes
// the widest the processor runs.
enum class BlendForm { kAnyProcessor, kAvx2, kAvx512 };

// Whether this processor runs `form`.
bool ProcessorRuns(BlendForm form);

// BlendElements in the given form, which the processor must run (for tests).
bool BlendElementsAs(BlendForm form, BracketedAxes const& axes, Type type, void const* data,
                     long long e_count, int store_width, void* out);
