// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

/// Colour-effect bits of OrlaZelRuntimeParams::effects.
enum zel_effect : uint32_t {
    effect_blue = 0x1,          ///< total colour correction: blue table
    effect_green = 0x2,         ///< total colour correction: green table
    effect_skin_low = 0x4,      ///< total colour correction: skin-low table
    effect_skin_medium = 0x8,   ///< total colour correction: skin-medium table
    effect_skin_high = 0x10,    ///< total colour correction: skin-high table
    effect_sepia = 0x20,        ///< colour correction matrix: sepia matrix
    effect_black_white = 0x40,  ///< colour correction matrix: grey matrix; gamma: two-level threshold curve
    effect_negative = 0x80,     ///< colour-space conversion: inversion
    effect_saturate = 0x100,    ///< total colour correction: saturation factor x 1.5
    effect_invert = 0x200,      ///< colour-space conversion: inversion, same as effect_negative
    effect_grayscale = 0x400,   ///< colour correction matrix: grey matrix
};
