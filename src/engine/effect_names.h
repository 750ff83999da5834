// SPDX-License-Identifier: Apache-2.0
#pragma once

// The colour-effect bits of the runtime record's `effects`, with the names the tools give them: a scene
// names a bit "effect_" + name (the public enumerator), a report and the explorer by its name.

#include <cstddef>
#include <cstdint>

#include "velmozel/effects.h"

struct EffectName {
    const char* name;         // "blue", ..., "grayscale"
    zel_effect bit;           // the bit of `effects`
    const char* description;  // what the bit selects
};

// Every effect bit, lowest first: row i is bit 1 << i.
inline constexpr EffectName kEffectNames[] = {
    {"blue", effect_blue, "total colour correction: blue table"},
    {"green", effect_green, "total colour correction: green table"},
    {"skin_low", effect_skin_low, "total colour correction: skin-low table"},
    {"skin_medium", effect_skin_medium, "total colour correction: skin-medium table"},
    {"skin_high", effect_skin_high, "total colour correction: skin-high table"},
    {"sepia", effect_sepia, "colour correction matrix: sepia matrix"},
    {"black_white", effect_black_white,
     "colour correction matrix: grey matrix; gamma: two-level threshold curve"},
    {"negative", effect_negative, "colour-space conversion: inversion"},
    {"saturate", effect_saturate, "total colour correction: saturation factor x 1.5"},
    {"invert", effect_invert, "colour-space conversion: inversion, same as negative"},
    {"grayscale", effect_grayscale, "colour correction matrix: grey matrix"},
};
inline constexpr size_t kEffectNameCount = sizeof(kEffectNames) / sizeof(kEffectNames[0]);

constexpr bool EffectNamesInBitOrder() {
    for (size_t i = 0; i < kEffectNameCount; ++i) {
        if (kEffectNames[i].bit != (uint32_t{1} << i)) return false;
    }
    return true;
}
static_assert(EffectNamesInBitOrder(), "row i of kEffectNames is bit 1 << i");
