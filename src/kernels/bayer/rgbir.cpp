// SPDX-License-Identifier: Apache-2.0
#include "kernels/bayer/rgbir.h"

#if VELMOZEL_VEK

#include <algorithm>

#include "defaults/zel_defaults.h"
#include "tuning/conversions.h"

// Resamples three infrared weight maps onto a coarse grid and publishes them in the kernel's
// record. Reset loads the default record; Configure first checks the frame's inputs, then stores
// the grid size, and only then scales the maps, because ScaleIRWeightMap reads that size back from
// the record. Each map goes through the bilinear routine here, which maps every destination
// position to a fractional source position and blends its four neighbours.
void Bilinear_Interpolation(const uint16_t* source, uint16_t* destination, uint16_t source_width,
                            uint16_t source_height, uint16_t destination_width, uint16_t destination_height) {
    if (destination_width == 0 || destination_height == 0) return;
    // An empty source would make the last column or row -1 and the index below negative.
    if (source == nullptr || destination == nullptr || source_width == 0 || source_height == 0) return;

    const float sx = static_cast<float>(source_width) / static_cast<float>(destination_width);
    const float sy = static_cast<float>(source_height) / static_cast<float>(destination_height);
    const int last_column = source_width - 1;
    const int last_row = source_height - 1;
    // Source value at (row, column); a position past the last row or column reads the edge.
    auto P = [&](int row, int column) -> float {
        // Only the upper side needs a limit, as positions are never negative. With 10 source and
        // 20 destination columns, column 19 falls at 9.5, so its right neighbour 10 reads column
        // 9.
        const int r = std::min(row, last_row);
        const int c = std::min(column, last_column);
        return static_cast<float>(source[r * source_width + c]);
    };

    uint16_t* d = destination;
    for (int r = 0; r < destination_height; ++r) {
        const float y = sy * static_cast<float>(r);
        const int y0 = velmozel::Truncate<int>(y);
        const float fy = y - static_cast<float>(y0);
        for (int c = 0; c < destination_width; ++c) {
            const float x = sx * static_cast<float>(c);
            const int x0 = velmozel::Truncate<int>(x);
            const float fx = x - static_cast<float>(x0);
            // The four weights add up to one, and the result is truncated, not rounded: halfway
            // between 100 and 101 on one row gives 100.
            const float value =
                P(y0 + 1, x0 + 1) * (fx * fy) +
                (P(y0, x0 + 1) * ((1.0f - fy) * fx) +
                 (P(y0 + 1, x0) * ((1.0f - fx) * fy) + P(y0, x0) * ((1.0f - fy) * (1.0f - fx))));
            *d++ = velmozel::Truncate<uint16_t>(value);
        }
    }
}

Vek_Zel_RGBIR::Vek_Zel_RGBIR(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                             xo_css_m7_rgbir_kernel_config* cfg, zel_output* out)
    : cfg_(cfg) {
    // During construction this virtual call runs this class's own Reset; cfg_ is already set by
    // the initializer.
    Reset(params, rt, defaults, out, nullptr);
}

Vek_Zel_RGBIR::~Vek_Zel_RGBIR() = default;

void Vek_Zel_RGBIR::Reset(const zel_parameters&, OrlaZelRuntimeParams, Zel_Defaults& defaults,
                          zel_output* out, xo_cp_output*) {
    // With a null record nothing is loaded, and the null pointer itself is published.
    if (cfg_ != nullptr) defaults.GetRGBIR(cfg_);
    out->rgbir = cfg_;
}

bool Vek_Zel_RGBIR::IsInputParamValid(OrlaZelRuntimeParams rt) {
    if (rt.color_params == nullptr || rt.color_params->ir_weight == nullptr) return false;
    const xo_ume_ir_weight_t& ir = *rt.color_params->ir_weight;
    // These limits also make the later narrowing of both sizes to 16 bits lossless.
    if (ir.width > kMaxMapWidth || ir.height > kMaxMapHeight) return false;
    // Empty or missing maps leave nothing to resample.
    if (ir.width == 0 || ir.height == 0) return false;
    if (ir.map_0 == nullptr || ir.map_1 == nullptr || ir.map_2 == nullptr) return false;
    if (rt.resolution == nullptr) return false;
    // The comparison is strict because of the grid: width 2049 halves to 1024 and gives 17
    // columns, while 2050 would give 18. Likewise height 1153 gives 10 rows and 1154 would give
    // 11.
    return rt.resolution->output_width < kWidthLimit && rt.resolution->output_height < kHeightLimit;
}

// Adding 63 before the shift rounds a partial cell up: 960 gives 15 cells and so 16 columns, 540
// gives 9 cells and so 10 rows.
void Vek_Zel_RGBIR::CalculateIRWeightMapSize(uint16_t width, uint16_t height, uint16_t* grid_width,
                                             uint16_t* grid_height) {
    *grid_width = static_cast<uint16_t>(((width + 63) >> 6) + 1);
    *grid_height = static_cast<uint16_t>(((height + 63) >> 6) + 1);
}

// Expects maps that passed IsInputParamValid, since neither the pointer nor the sizes are checked
// here.
void Vek_Zel_RGBIR::ScaleIRWeightMap(const xo_ume_ir_weight_t* ir_weight) {
    const uint16_t w = static_cast<uint16_t>(ir_weight->width);
    const uint16_t h = static_cast<uint16_t>(ir_weight->height);
    Bilinear_Interpolation(ir_weight->map_2, cfg_->weight_map_2, w, h, cfg_->grid_width, cfg_->grid_height);
    Bilinear_Interpolation(ir_weight->map_1, cfg_->weight_map_1, w, h, cfg_->grid_width, cfg_->grid_height);
    Bilinear_Interpolation(ir_weight->map_0, cfg_->weight_map_0, w, h, cfg_->grid_width, cfg_->grid_height);
}

void Vek_Zel_RGBIR::Configure(const zel_parameters&, OrlaZelRuntimeParams rt, Zel_Defaults&, zel_output* out,
                              xo_cp_output*) {
    // 1. Without usable maps the record is withdrawn for this frame.
    if (cfg_ == nullptr || !IsInputParamValid(rt)) {
        out->rgbir = nullptr;
        Lacks(rt.color_params == nullptr ? velmozel::KernelNeed::kColorParams
                                         : velmozel::KernelNeed::kIrWeights,
              true);
        // Leaving here matters because the steps below dereference the colour parameters and
        // resolution, which may be null.
        return;
    }
    // 2. The infrared level.
    cfg_->ir_level = velmozel::Truncate<uint16_t>(rt.color_params->black_level.channel[0]);
    // 3. The constant and the grid over the half-resolution image.
    cfg_->fixed_512 = kFixed512;
    // The output size is halved first, so each 64-pixel cell spans 128 output pixels: 1920 x 1080
    // becomes 960 x 540 and a 16 x 10 grid.
    CalculateIRWeightMapSize(static_cast<uint16_t>(rt.resolution->output_width >> 1),
                             static_cast<uint16_t>(rt.resolution->output_height >> 1), &cfg_->grid_width,
                             &cfg_->grid_height);
    // 4. The three maps.
    ScaleIRWeightMap(rt.color_params->ir_weight);
    // 5. Publish.
    out->rgbir = cfg_;
}

#endif  // VELMOZEL_VEK
