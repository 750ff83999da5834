// SPDX-License-Identifier: Apache-2.0
#pragma once

// An input of the runtime fuzz target, played: runtime records from the bytes, driven through construction,
// Run and Reset.
//
// Input: a setup byte (bit 0 cmc, bit 1 example tuning, bits 2-3 and 4-5 the pipe versions, bit 6 two pipes
// through Vek_Zel), the cmc's colour order and saturation levels, the construction record, then up to eight
// steps: an op byte (bit 0 reset, bits 1-2 the pipe count) and the step's records (two with two pipes).

#include <cstddef>
#include <cstdint>

#include "velmozel/types.h"

// Plays the input; each pipe hands every record on to `next[pipe]` too, where that is not null.
void PlayRuntimeInput(const uint8_t* data, size_t size, ISPPipe* const next[2]);
