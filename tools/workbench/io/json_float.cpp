// SPDX-License-Identifier: Apache-2.0
#include "io/json_float.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace velmozel::workbench {

nlohmann::ordered_json FloatToJson(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    // Whole values become JSON integers, so 4.0f is written as 4; the bound keeps the cast within
    // int64_t.
    if (f == std::floor(f) && std::fabs(f) < 1e15f) return static_cast<int64_t>(f);
    char text[32];
    // Nine significant digits identify every 32-bit float, so the loop ends with an exact text;
    // 0.1f already succeeds at six.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(f));
        if (std::strtof(text, nullptr) == f) break;
    }
    return nlohmann::ordered_json::parse(text);
}

}  // namespace velmozel::workbench
