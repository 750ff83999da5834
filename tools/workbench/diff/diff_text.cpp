// SPDX-License-Identifier: Apache-2.0
#include "diff/diff_text.h"

#include <cstdio>

#include "inputs/tuning_json.h"

namespace velmozel::workbench::diff_text {

// Formats numbers, lists, counts and type names for diff text; Numbers goes through Number, so
// both keep the six significant digits of %g, and 1234567 reads 1.23457e+06.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", v);
    return text;
}

std::string Numbers(const std::vector<double>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i == 0 ? "" : ", ") + Number(v[i]);
    return out + "]";
}

std::string Plural(size_t n, const char* word) {
    // Only an "s" is appended, so the word needs a regular plural; 0 gives "0 points".
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string GageTypeLabel(int type) {
    const char* name = GageTypeName(type);
    return name != nullptr ? name : "type " + std::to_string(type);
}

std::string ElementTypeLabel(int type) {
    const char* name = ElementTypeName(type);
    return name != nullptr ? name : std::to_string(type);
}

}  // namespace velmozel::workbench::diff_text
