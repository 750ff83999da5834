// SPDX-License-Identifier: Apache-2.0
#pragma once

// What an engine reports about itself: its tuning's verdict at construction, the low-light table falling back
// to its default, and each reset. Each call costs a relaxed atomic load when its levels are off.

#include "velmozel/types.h"

class ULL2_CPFParser;

// The verdict on `tuning` (null: none given); `read` tells whether the engine read it. A refusal is an error
// (with the checker's fault and where it lies); an accepted tuning with warnings a warning with their count,
// each warning then at info and each note at debug. The checker runs only when its result is logged.
void LogTuningVerdict(const xo_binary_data* tuning, bool read);

// A warning when the blob holds a low-light record the parser could not use, info when it holds none.
void LogLowLightTable(const ULL2_CPFParser& parser, const xo_binary_data* tuning);

// At debug: a reset for `rt`.
void LogReset(const OrlaZelRuntimeParams& rt);
