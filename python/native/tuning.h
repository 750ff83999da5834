// SPDX-License-Identifier: Apache-2.0
#pragma once

// A tuning container in the module: its bytes, checked as the engine reads them, and what the engine makes of
// them (the description, the verdict of the checker, the parameters the kernels read and their values).

#include <pybind11/pybind11.h>

namespace velmozel::python {

void BindTuning(pybind11::module_& m);

}  // namespace velmozel::python
