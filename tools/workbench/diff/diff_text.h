// SPDX-License-Identifier: Apache-2.0
#pragma once

// How the tuning diff writes numbers, lists, counts and type names in its messages and its text.

#include <cstddef>
#include <string>
#include <vector>

namespace velmozel::workbench::diff_text {

// A number as "%g" writes it.
std::string Number(double v);

// "[1, 2.5, 4]".
std::string Numbers(const std::vector<double>& v);

template <class T>
std::string IntList(const std::vector<T>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += (i == 0 ? "" : ", ") + std::to_string(v[i]);
    return out + "]";
}

// "1 point", "3 points".
std::string Plural(size_t n, const char* word);

// The engine's name of a gage type ("type 7" for one it does not name).
std::string GageTypeLabel(int type);

// The engine's name of an element type (the number for one it does not name).
std::string ElementTypeLabel(int type);

}  // namespace velmozel::workbench::diff_text
