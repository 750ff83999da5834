// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <pybind11/pybind11.h>

namespace velmozel::python {

// Routes this library's log into Python's `logging` module (logger "velmozel"): the engine logs at every
// level and the logger's own level and handlers decide what is kept. Undone when the interpreter exits.
void RouteLogToPython(pybind11::module_& m);

}  // namespace velmozel::python
