// SPDX-License-Identifier: Apache-2.0
#pragma once

// Two tunings compared through the engine (`velmozel tuning diff`), for velmozel.diff.

#include <pybind11/pybind11.h>

namespace velmozel::python {

void BindDiff(pybind11::module_& m);

}  // namespace velmozel::python
