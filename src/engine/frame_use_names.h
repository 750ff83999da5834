// SPDX-License-Identifier: Apache-2.0
#pragma once

// The frame uses of the runtime record's `frame_use`, with the names the tools give them ("preview" for
// xo_ume_frame_use_preview, ...).

#include <cstddef>

#include "velmozel/types.h"

struct FrameUseName {
    const char* name;  // "preview", "still", "video", "continuous"
    xo_ume_frame_use value;
};

// Every named frame use: row i is value i.
inline constexpr FrameUseName kFrameUseNames[] = {
    {"preview", xo_ume_frame_use_preview},
    {"still", xo_ume_frame_use_still},
    {"video", xo_ume_frame_use_video},
    {"continuous", xo_ume_frame_use_continuous},
};
inline constexpr size_t kFrameUseNameCount = sizeof(kFrameUseNames) / sizeof(kFrameUseNames[0]);

constexpr bool FrameUseNamesInValueOrder() {
    for (size_t i = 0; i < kFrameUseNameCount; ++i) {
        if (kFrameUseNames[i].value != static_cast<int>(i)) return false;
    }
    return true;
}
static_assert(FrameUseNamesInValueOrder(), "row i of kFrameUseNames is frame use i");
