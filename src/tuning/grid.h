// SPDX-License-Identifier: Apache-2.0
#pragma once

// Facts of the tuning format about a domain's grid of gages: the interpolation and node types an axis
// names, how many gages a domain may have, and when a gage's axis is sound.

#include <cstdint>

#include "velmozel/frame_account.h"

enum INTERPOLATION_TYPE : int { INTERPOLATION_LINEAR = 0, INTERPOLATION_NEAREST = 1 };
enum NodeType : int { NodeType_s32 = 0, NodeType_f32 = 1 };

// Most gages a domain may have.
constexpr int kMaxDomainGages = 3;

// Why a domain's grid is invalid (IsGridValid), or kGridValid: the public enumeration, which the account
// of a frame reports.
using GridFault = velmozel::GridDefect;

// Whether an axis over a gage with these fields can be interpolated: it has nodes and a known interpolation.
GridFault GageGridFault(uint8_t node_count, bool has_nodes, int32_t interpolation);

// Whether Interpolate and InterpolateCU interpolate a grid of this many axes (1 or 2; a valid grid of 0 or 3
// axes gives nothing).
inline bool IsInterpolatedAxisCount(int n) {
    return n == 1 || n == 2;
}
