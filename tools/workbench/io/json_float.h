// SPDX-License-Identifier: Apache-2.0
#pragma once

// A float written as JSON.

#include <nlohmann/json.hpp>

namespace velmozel::workbench {

// The shortest decimal that reads back as the same float, as a JSON number; "nan", "inf" or "-inf" for the
// values JSON has no number for.
nlohmann::ordered_json FloatToJson(float f);

}  // namespace velmozel::workbench
