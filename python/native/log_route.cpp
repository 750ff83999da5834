// SPDX-License-Identifier: Apache-2.0
#include "log_route.h"

#include "velmozel/log.h"

namespace py = pybind11;

namespace velmozel::python {

namespace {

// Python's numeric levels of the engine's levels.
int PythonLevel(LogLevel level) {
    switch (level) {
        case LogLevel::kError:
            return 40;
        case LogLevel::kWarning:
            return 30;
        case LogLevel::kInfo:
            return 20;
        default:
            return 10;
    }
}

// Called on whichever thread the engine logs from, with or without the GIL: takes it for the call. A failure
// inside Python (a handler that raises, say) is reported by Python as unraisable and never reaches the
// engine.
void ToLogging(LogLevel level, const char* category, const char* message, void*) {
    if (!Py_IsInitialized()) return;
    py::gil_scoped_acquire gil;
    try {
        py::module_::import("logging")
            .attr("getLogger")("velmozel")
            .attr("log")(PythonLevel(level), "%s: %s", category, message);
    } catch (py::error_already_set& e) {
        e.discard_as_unraisable("velmozel log handler");
    }
}

}  // namespace

void RouteLogToPython(py::module_& m) {
    SetLogHandler(&ToLogging, nullptr);
    SetLogLevel(LogLevel::kDebug);
    py::module_::import("atexit").attr("register")(py::cpp_function([] { SetLogHandler(nullptr, nullptr); }));
    m.attr("log_to_python") = true;
}

}  // namespace velmozel::python
