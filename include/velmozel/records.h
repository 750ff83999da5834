// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// Every kernel configuration record the engine hands to the caller's pipe (zel_output) and the video-HDR
/// record (xo_cp_output).

#include "velmozel/records_bayer.h"
#include "velmozel/records_stats.h"
#include "velmozel/records_yuv.h"
