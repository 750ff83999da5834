// SPDX-License-Identifier: Apache-2.0
// The native part of the velmozel Python package, built once per engine library (_velmozel_single and
// _velmozel_vek). Everything of the engine and the workbench stays inside the module: only its init
// function is exported, so both can live in one process.

#include <pybind11/pybind11.h>

#include "diff.h"
#include "engine.h"
#include "io/version.h"
#include "log_route.h"
#include "record.h"
#include "run/engine_driver.h"
#include "tuning.h"

PYBIND11_MODULE(VELMOZEL_PYTHON_MODULE, m) {
    m.doc() = "The engine library behind the velmozel package; import velmozel instead.";
    m.attr("library") = velmozel::workbench::LibraryName();
    m.attr("__version__") = velmozel::workbench::ProjectVersion();
    velmozel::python::BindRecord(m);
    velmozel::python::BindTuning(m);
    velmozel::python::BindEngine(m);
    velmozel::python::BindDiff(m);
    velmozel::python::RouteLogToPython(m);
}
