// SPDX-License-Identifier: Apache-2.0
#pragma once

// A camera-module characterisation record whose general data and saturation levels live in the builder.

#include <cstdint>

#include "velmozel/types.h"

struct CmcBuilder {
    cmc_general_t general{};
    cmc_saturation_level_t saturation{};
    xo_cmc_t cmc{};

    CmcBuilder() = default;
    CmcBuilder(const CmcBuilder&) = delete;
    CmcBuilder& operator=(const CmcBuilder&) = delete;

    // General module data with colour order `order`, no saturation levels.
    const xo_cmc_t* General(uint16_t order = 0) {
        general.color_order = order;
        cmc.cmc_general = &general;
        cmc.cmc_saturation_level = nullptr;
        return &cmc;
    }

    // General module data and the four saturation levels, in sensor order.
    const xo_cmc_t* WithSaturation(uint16_t order, uint16_t s0, uint16_t s1, uint16_t s2, uint16_t s3) {
        General(order);
        saturation.saturation[0] = s0;
        saturation.saturation[1] = s1;
        saturation.saturation[2] = s2;
        saturation.saturation[3] = s3;
        cmc.cmc_saturation_level = &saturation;
        return &cmc;
    }
};
