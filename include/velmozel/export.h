// SPDX-License-Identifier: Apache-2.0
#pragma once

/// Symbols of both libraries are hidden by default; the public interface is exported with VELMOZEL_API.
#if defined(VELMOZEL_BUILDING_LIBRARY)
#define VELMOZEL_API __attribute__((visibility("default")))
#else
#define VELMOZEL_API
#endif
