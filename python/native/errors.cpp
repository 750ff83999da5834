// SPDX-License-Identifier: Apache-2.0
#include "errors.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace velmozel::python {

void RaiseError(const std::string& message) {
    // The class lives in the pure-Python part of the package, so that both engine libraries raise the same.
    const py::object error = py::module_::import("velmozel._error").attr("Error");
    PyErr_SetString(error.ptr(), message.c_str());
    throw py::error_already_set();
}

}  // namespace velmozel::python
