// SPDX-License-Identifier: Apache-2.0
#pragma once

// The engine in the module: an engine fed one frame at a time in the scene format, and whole scenes run
// through the workbench's call loop. The GIL is released while the engine works.

#include <pybind11/pybind11.h>

namespace velmozel::python {

void BindEngine(pybind11::module_& m);

}  // namespace velmozel::python
