// SPDX-License-Identifier: Apache-2.0
#pragma once

// The one exception the module raises for bad input: velmozel.Error, carrying the message the command-line
// tool prints after its "velmozel <command>: " prefix.

#include <string>

namespace velmozel::python {

// Raises velmozel.Error with `message` (throws the exception pybind11 passes on to Python).
[[noreturn]] void RaiseError(const std::string& message);

}  // namespace velmozel::python
