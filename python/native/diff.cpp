// SPDX-License-Identifier: Apache-2.0
#include "diff.h"

#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "diff/tuning_diff.h"
#include "errors.h"
#include "inputs/scene.h"

namespace py = pybind11;

namespace velmozel::python {

using namespace velmozel::workbench;

namespace {

// A side of the comparison: a path (a container or a description), the bytes of a container, or None (no
// tuning).
DiffTuning Side(const py::object& side, const char* what) {
    DiffTuning t;
    std::string error;
    bool ok = true;
    if (side.is_none()) {
        t.name = "no tuning";
        t.none = true;
    } else if (py::isinstance<py::bytes>(side)) {
        ok = DiffTuningFromBytes(side.cast<std::string>(), what, t, error);
    } else {
        ok = LoadDiffTuning(side.cast<std::string>(), t, error);
    }
    if (!ok) RaiseError(error);
    return t;
}

// The diff as `velmozel tuning diff --format json` prints it (JSON text). The scene is JSON text or the file
// at `scene_path` (neither: none).
std::string Diff(const py::object& old_side, const py::object& new_side, const std::string& scene_text,
                 const std::string& scene_path, const std::string& grid) {
    const DiffTuning old_t = Side(old_side, "old");
    const DiffTuning new_t = Side(new_side, "new");
    std::string error;
    Scene scene;
    DiffPoints points;
    points.grid = grid;
    if (!scene_text.empty() || !scene_path.empty()) {
        const bool read =
            scene_path.empty() ? ParseScene(scene_text, scene, error) : LoadScene(scene_path, scene, error);
        if (!read) RaiseError(error);
        points.scene = &scene;
        points.scene_name = scene_path.empty() ? "the scene" : scene_path;
    }
    TuningDiff diff;
    bool ok = false;
    {
        py::gil_scoped_release release;
        ok = DiffTuningsAndRecords(old_t, new_t, points, diff, error);
    }
    if (!ok) RaiseError(error);
    return TuningDiffJson(diff).dump();
}

}  // namespace

void BindDiff(py::module_& m) {
    m.def("diff", &Diff, py::arg("old"), py::arg("new"), py::arg("scene_text"), py::arg("scene_path"),
          py::arg("grid"),
          "Two tunings compared through the engine, as `velmozel tuning diff --format json`.");
}

}  // namespace velmozel::python
