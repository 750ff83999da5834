// SPDX-License-Identifier: Apache-2.0
#pragma once

// A runtime record whose input records live in the builder: set what a test needs, leave the rest null.

#include "velmozel/types.h"

struct RuntimeBuilder {
    stream_resolution resolution{0, 0, 1920, 1080, 1920, 1080, 0};
    sensor_frame_params frame_params{0, 0, 1920, 1080, 1, 1, 1, 1, 0, 0};
    exposure_params exposure{10000, 1.0f, 1.0f, 0, 0, 0, 0};
    xo_ume_awb_results awb{0, 0, 1.0f, 1.0f, 5000, 0.0f};
    color_params color{};
    xo_rectangle focus{0, 0, 0, 0};

    // Every pointer null, every value zero.
    static OrlaZelRuntimeParams Empty() { return OrlaZelRuntimeParams{}; }

    // Resolution only.
    OrlaZelRuntimeParams WithResolution(uint16_t w, uint16_t h) {
        resolution = stream_resolution{0, 0, w, h, w, h, 0};
        OrlaZelRuntimeParams rt{};
        rt.resolution = &resolution;
        return rt;
    }

    // A typical frame: resolution, sensor frame, exposure, white balance and colour values.
    OrlaZelRuntimeParams Typical() {
        for (int i = 0; i < 3; ++i) color.color_matrix[i][i] = 1.0f;
        color.saturation_factor = 1.0f;
        OrlaZelRuntimeParams rt{};
        rt.resolution = &resolution;
        rt.frame_params = &frame_params;
        rt.exposure = &exposure;
        rt.awb_results = &awb;
        rt.color_params = &color;
        return rt;
    }
};
