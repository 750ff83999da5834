// SPDX-License-Identifier: Apache-2.0
#include "tuning.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame_use_names.h"
#include "errors.h"
#include "inputs/description_findings.h"
#include "inputs/parameter_reads.h"
#include "inputs/scene.h"
#include "inputs/tuning_blob.h"
#include "inputs/tuning_json.h"
#include "interp/velmozel_block.h"
#include "io/file_io.h"
#include "kernels/tuned_params.h"
#include "tuned/gage_inputs.h"
#include "tuned/tuned_parameter.h"
#include "tuning/validator.h"
#include "tuning/writer.h"
#include "velmozel/tuning_check.h"

namespace py = pybind11;

namespace velmozel::python {

using namespace velmozel::workbench;

namespace {

// Lets Python build, load, inspect and evaluate tuning containers. A description, a file or a
// block of bytes ends up as a TuningData, which owns the container's bytes. Show and Check work
// from those bytes alone, while Parameters and Eval need the engine's reading, which is made on
// first use and then kept. Failures reported by the workbench functions are raised as
// velmozel.Error through RaiseError. Eval converts its Python arguments first and lets go of the
// GIL only for the computation itself.
const char* ScopeName(velmozel::TuningScope s) {
    switch (s) {
        case velmozel::TuningScope::kContainer:
            return "container";
        case velmozel::TuningScope::kRecord:
            return "record";
        case velmozel::TuningScope::kSection:
            return "section";
        case velmozel::TuningScope::kDomain:
            return "domain";
        case velmozel::TuningScope::kBlock:
            return "block";
        case velmozel::TuningScope::kParameter:
            return "parameter";
    }
    return "?";
}

// The place of the finding goes into a nested dict under "where", with its values passed on as the
// checker gave them.
py::dict FindingDict(const velmozel::TuningFinding& f) {
    py::dict where;
    where["offset"] = f.where.offset;
    where["record"] = f.where.record;
    where["tuning_index"] = f.where.tuning_index;
    where["section"] = f.where.section;
    where["block"] = f.where.block;
    where["param"] = f.where.param;
    where["domain"] = f.where.domain;
    where["gage"] = f.where.gage;
    py::dict d;
    // Any severity other than a warning is reported as a note.
    d["severity"] = f.severity == velmozel::TuningFinding::Severity::kWarning ? "warning" : "note";
    d["scope"] = ScopeName(f.scope);
    d["where"] = where;
    d["text"] = f.text;
    return d;
}

// For table names that may be null: a type 7 without a name, given the fallback "7", comes out as
// "7".
std::string NameOr(const char* name, const std::string& fallback) {
    return name != nullptr ? name : fallback;
}

// The tuning bytes and, from the first evaluation on, the engine's reading of them.
class TuningData {
  public:
    // Members are initialised in the order they are declared, so bytes_ is filled before blob_ is
    // made from it. BlobOf gets the member because the argument has already been moved from.
    // Swapping the two declarations would hand BlobOf a string not yet constructed.
    explicit TuningData(std::string bytes) : bytes_(std::move(bytes)), blob_(BlobOf(bytes_)) {}

    const std::string& bytes() const { return bytes_; }

    // Made under the GIL, so that threads sharing a tuning make it once.
    const zel_parameters& params() {
        // The engine is given the address of blob_, so this object must stay where it is once the
        // reading exists; the factories therefore hand it out through a unique_ptr. engine_ is
        // declared last and so is destroyed before the blob and the bytes. The returned reference
        // is valid as long as this object.
        if (!engine_) engine_ = std::make_unique<TuningEngine>(&blob_);
        return engine_->params();
    }

  private:
    std::string bytes_;
    xo_binary_data blob_;
    std::unique_ptr<TuningEngine> engine_;
};

// The container of a description given as text, or read from `path` when it is not empty; errors as
// `velmozel tuning build` words them.
std::unique_ptr<TuningData> FromDescription(const std::string& given, const std::string& path,
                                            std::vector<std::string>& warnings) {
    std::string text = given;
    std::string error;
    // A path wins over given text, which the file's content replaces. An error in reading the file
    // is raised as it stands, while later errors get the path in front.
    if (!path.empty() && !ReadFile(path, text, error)) RaiseError(error);
    const std::string where = path.empty() ? "" : path + ": ";
    velmozel::tuning::Container container;
    std::vector<std::string> own;
    // The parser's own warnings are collected in `own` and go to DescriptionFindings below,
    // together with the finished bytes and the parsed container.
    if (!ParseTuningDescription(text, container, error, &own)) RaiseError(where + error);
    const std::vector<char> blob = BuildTuningBlob(container, error);
    // An empty result is how BuildTuningBlob reports failure, with the reason in `error`.
    if (blob.empty()) RaiseError(where + error);
    // The warnings `velmozel tuning build` prints: the tuning checker's, at their places in the description.
    const std::string bytes(blob.begin(), blob.end());
    // Replaces whatever the caller's vector held; on an error raised earlier it is left untouched.
    warnings = DescriptionFindings(bytes, container, own);
    return std::make_unique<TuningData>(bytes);
}

// `validate` false takes bytes the engine refuses, for the checker to say why.
std::unique_ptr<TuningData> FromFile(const std::string& path, bool validate) {
    std::string bytes;
    std::string error;
    // Both readers fill `bytes` and `error` alike; only LoadTuningBlob also checks the content.
    // Without validation, a file that can be read is accepted whatever it holds.
    if (validate ? !LoadTuningBlob(path, bytes, error) : !ReadFile(path, bytes, error)) RaiseError(error);
    return std::make_unique<TuningData>(std::move(bytes));
}

std::unique_ptr<TuningData> FromBytes(const std::string& bytes, bool validate) {
    // The size must fit in 32 bits, and this holds even with validation off: 4294967295 bytes
    // pass, one more is refused.
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) RaiseError("a tuning blob holds at most 4 GiB");
    if (!validate) return std::make_unique<TuningData>(bytes);
    const velmozel::ValidationResult check = velmozel::ValidateContainer(bytes.data(), bytes.size());
    if (!check.ok) RaiseError("the engine rejects this tuning container: " + check.ToString());
    return std::make_unique<TuningData>(bytes);
}

// Decodes the bytes afresh at each call and needs no engine reading. Bytes taken in without
// validation may fail here, and that is raised as an error.
std::string Show(const TuningData& t) {
    velmozel::tuning::Container container;
    std::string error;
    if (!velmozel::tuning::ShowContainer(t.bytes().data(), t.bytes().size(), container, &error))
        RaiseError("not a readable tuning container: " + error);
    return TuningDescriptionToJson(container);
}

// A refused container is a result here, not an exception: `accepted` is false and `fault` says
// why, so this also serves data loaded with `validate` false.
py::dict Check(const TuningData& t) {
    const velmozel::TuningCheckResult r = velmozel::CheckTuning(t.bytes().data(), t.bytes().size());
    py::dict d;
    d["accepted"] = r.accepted;
    // The fault is read only when the container was refused. Both branches are made plain objects
    // so that the conditional has one type and None stays None.
    d["fault"] = r.accepted ? py::object(py::none()) : py::object(FindingDict(r.fault));
    py::list findings;
    for (const velmozel::TuningFinding& f : r.findings) findings.append(FindingDict(f));
    d["findings"] = findings;
    return d;
}

// Parameters and Eval both map the frame use through here, so a parameter listed for a frame use
// is looked up under the same index when it is evaluated.
int UseIndex(int frame_use) {
    return VelmoZelBlock::CalcFrameUseInd(static_cast<xo_ume_frame_use>(frame_use));
}

// Builds one dict per tuned parameter, joining what the tuning stores with the rows of the
// engine's table of parameter reads. The first call on a tuning also makes the engine's reading of
// it.
py::list Parameters(TuningData& t, int frame_use, int tuning_index) {
    size_t rows = 0;
    // TunedParams returns the start of the table and stores its length in `rows`, which bounds the
    // scan below.
    const TunedParamSpec* table = TunedParams(rows);
    py::list list;
    for (const TunedParameter& p : TunedParameters(t.params(), UseIndex(frame_use), tuning_index)) {
        py::dict d;
        d["kernel"] = KernelLabel(p.block);
        d["block"] = p.block;
        d["param"] = p.param_id;
        d["label"] = ParameterLabel(p.block, p.param_id);
        d["type"] = ElementTypeOf(p.type).label;
        std::vector<int32_t> shape;
        // The pointer is tested along with the rank, so a parameter without shape data gets ()
        // even if its rank is positive. Rank 2 with 3 and 3 gives (3, 3).
        for (int32_t k = 0; k < p.param->shape_rank && p.param->shape; ++k)
            shape.push_back(p.param->shape.get()[k]);
        d["shape"] = py::tuple(py::cast(shape));
        d["elements"] = p.elements;
        d["domain"] = p.domain_id;
        py::list gages;
        for (const GageAxis& a : p.axes) {
            py::dict g;
            g["id"] = a.id;
            // A negative type is shown as None. Any other type gets its name or, lacking one, its
            // number as text, so the value is a string whenever it is not None.
            g["type"] = a.type < 0
                            ? py::object(py::none())
                            : py::object(py::str(NameOr(GageTypeName(a.type), std::to_string(a.type))));
            g["nodes"] = a.nodes;
            g["interpolation"] = a.linear ? "linear" : "nearest";
            gages.append(g);
        }
        d["gages"] = gages;
        py::list reads;
        // The table is scanned in full because several rows can match one parameter. A parameter
        // that no row matches keeps an empty list.
        for (size_t i = 0; i < rows; ++i) {
            const TunedParamSpec& s = table[i];
            if (static_cast<int>(s.block) != p.block || s.param_id != p.param_id) continue;
            // The row `tuning reads` prints, with the names this module gives its fields.
            const nlohmann::ordered_json row = TunedReadJson(s);
            py::dict r;
            r["reader"] = row["kernel"].get<std::string>();
            r["field"] = row["field"].get<std::string>();
            r["type"] = row["type_label"].get<std::string>();
            r["elements"] = row["destination_elements"].get<int32_t>();
            // Null has to be tested first, since asking a null JSON value for a string throws.
            r["recomputed_from"] = row["recomputed_from"].is_null()
                                       ? py::object(py::none())
                                       : py::object(py::str(row["recomputed_from"].get<std::string>()));
            // Gate 0 is a real gate; only negative values mean there is none.
            r["gate"] = s.gate >= 0 ? py::object(py::int_(s.gate)) : py::object(py::none());
            r["use"] = TunedUseName(s.use);
            r["computes"] = s.computes != nullptr ? py::object(py::str(s.computes)) : py::object(py::none());
            reads.append(r);
        }
        d["reads"] = reads;
        list.append(d);
    }
    return list;
}

// The parameter named as the tool names it: a kernel name or a block id.
int BlockOf(const std::string& kernel) {
    int block = 0;
    std::string error;
    if (!ParseKernel(kernel, block, error)) RaiseError(error);
    return block;
}

// A parameter given by id, or by the field a kernel reads it into.
int ParamOf(int block, const py::object& param) {
    // Anything but a string must convert to an integer id. A string is looked up as a field name,
    // so "12" is not taken as parameter 12.
    if (!py::isinstance<py::str>(param)) return py::cast<int>(param);
    const std::string field = py::cast<std::string>(param);
    const TunedParamSpec* read = ReadOfField(block, field);
    if (read == nullptr)
        RaiseError("no parameter of " + KernelLabel(block) + " is read into \"" + field + "\"");
    return read->param_id;
}

// Evaluates one parameter at many gage points. `base_values` gives one number per gage input for
// the whole call, `columns` an array per input with one value per point. Names are resolved and
// arrays converted before any computation, so a bad argument fails early. The result has one row
// per point and one column per element, in int64 whatever the element type.
py::array_t<int64_t> Eval(TuningData& t, const std::string& kernel, const py::object& param_given,
                          int frame_use, int tuning_index, const std::string& as, const py::dict& base_values,
                          const py::dict& columns, size_t points) {
    const int block = BlockOf(kernel);
    const int param_id = ParamOf(block, param_given);
    // Zeroed first, so runtime fields other than the two set here are zero.
    OrlaZelRuntimeParams rt{};
    rt.frame_use = static_cast<xo_ume_frame_use>(frame_use);
    rt.tuning_index = tuning_index;
    TunedParameter param;
    const std::string what = ParameterTitle(block, param_id);
    // A parameter that is absent raises an error here instead of returning default values, so the
    // caller can tell the two apart.
    if (!FindTunedParameter(t.params(), UseIndex(frame_use), tuning_index, block, param_id, param))
        RaiseError(what + ": not in the tuning for frame use " + std::to_string(frame_use) +
                   ", tuning_index " + std::to_string(tuning_index) + ": the engine keeps the default");
    // The parameter's own type stands unless `as` names another; an empty string means no
    // conversion was asked for.
    int out_type = param.type;
    if (!as.empty() && !ParseElementType(as, out_type))
        RaiseError("as_type: unknown element type \"" + as + "\" (" + ElementTypeNames() +
                   ", or a type number)");

    // An unknown input name is an error, so a misspelt gage is not silently left out.
    GageInputs base;
    for (const auto& item : base_values) {
        GageInput input;
        if (!GageInputFromName(py::cast<std::string>(item.first), input))
            RaiseError("unknown gage input \"" + py::cast<std::string>(item.first) + "\"");
        base.Set(input, py::cast<double>(item.second));
    }
    // Owns the converted arrays while `cols` holds bare pointers into them. The cast may make a
    // new contiguous array of doubles, from integers or a strided slice for example, and nothing
    // else would keep that copy alive. Growth of this vector moves the handles and not the data,
    // so pointers taken earlier stay valid.
    std::vector<py::array_t<double, py::array::c_style | py::array::forcecast>> arrays;
    std::vector<GageColumn> cols;
    for (const auto& item : columns) {
        GageInput input;
        if (!GageInputFromName(py::cast<std::string>(item.first), input))
            RaiseError("unknown gage input \"" + py::cast<std::string>(item.first) + "\"");
        arrays.push_back(
            py::cast<py::array_t<double, py::array::c_style | py::array::forcecast>>(item.second));
        // The size counts all elements whatever the dimensions: a 2 x 3 array stands for 6 points.
        // The evaluation gets only a pointer, so a shorter array would be read past its end.
        if (static_cast<size_t>(arrays.back().size()) != points) RaiseError("gage arrays of different sizes");
        cols.push_back(GageColumn{input, arrays.back().data()});
    }
    // A negative element count becomes 0 before the cast, which would otherwise wrap it to a huge
    // size.
    const size_t n = static_cast<size_t>(param.elements > 0 ? param.elements : 0);
    // With 4 points and 9 elements this is a 4 x 9 array, and the evaluation fills its 36 values
    // in place.
    py::array_t<int64_t> out({static_cast<py::ssize_t>(points), static_cast<py::ssize_t>(n)});
    int64_t* values = out.mutable_data();
    size_t done = 0;
    {
        // From here to the end of the block only C++ data and raw buffers are used, and the locals
        // above keep those buffers alive. The block ends before the error below is raised or the
        // array returned, because both need the GIL again.
        py::gil_scoped_release unlocked;
        done = EvaluateTunedPoints(param, rt, base, cols, points, out_type, values);
    }
    // A count short of `points` means failure, and the array is dropped with whatever was written
    // to it.
    if (done != points)
        RaiseError(
            what +
            ": cannot be evaluated (its domain's grid is invalid, or it has no data or shape): the engine "
            "keeps the default");
    return out;
}

}  // namespace

void BindTuning(py::module_& m) {
    // Registered for this module only, as both engine libraries bind the same C++ type and may
    // share a process. The default holder is a unique_ptr, which is what the factories return.
    py::class_<TuningData>(m, "TuningData", py::module_local(),
                           "A tuning container the engine accepts, and the engine's reading of it.")
        .def_static(
            "from_description",
            [](const std::string& text, const std::string& path) {
                std::vector<std::string> warnings;
                std::unique_ptr<TuningData> t = FromDescription(text, path, warnings);
                // The tuning has to be moved, as a unique_ptr cannot be copied; Python owns it
                // from here on. The warnings become a list of strings.
                return py::make_tuple(std::move(t), warnings);
            },
            py::arg("text"), py::arg("path"),
            "Builds the container of a tuning description (JSON text, or the file at `path`): (TuningData, "
            "warnings).")
        .def_static(
            "from_file", &FromFile, py::arg("path"), py::arg("validate") = true,
            "Reads a tuning container file, checked as the engine reads it unless `validate` is false.")
        .def_static(
            "from_bytes",
            [](const py::bytes& b, bool validate) { return FromBytes(std::string(b), validate); },
            py::arg("data"), py::arg("validate") = true,
            "Takes the bytes of a tuning container, checked as the engine reads them unless `validate` is "
            "false.")
        .def_property_readonly(
            "bytes", [](const TuningData& t) { return py::bytes(t.bytes()); }, "The container's bytes.")
        .def("show", &Show, "The tuning description (JSON text), as `velmozel tuning show` writes it.")
        .def("check", &Check, "The checker's verdict as a dict: accepted, fault, findings.")
        .def("parameters", &Parameters, py::arg("frame_use"), py::arg("tuning_index"),
             "The parameters of the section a frame use reads, with their gages and what reads them.")
        .def("eval", &Eval, py::arg("kernel"), py::arg("param"), py::arg("frame_use"),
             py::arg("tuning_index"), py::arg("as_type"), py::arg("base"), py::arg("columns"),
             py::arg("points"),
             "The parameter at `points` gage points: an int64 array of points x elements.");
    m.def(
        "write_file",
        [](const std::string& path, const py::bytes& data) {
            std::string error;
            // The bytes are converted with their length, so zero bytes in the data are written
            // too.
            if (!WriteFileAtomically(path, std::string(data), error)) RaiseError(error);
        },
        py::arg("path"), py::arg("data"), "Writes a file whole or not at all.");
    m.def(
        "element_types",
        [] {
            // Built anew at each call, so a caller that changes the list or its dicts does not
            // alter what the next one gets.
            py::list rows;
            for (const ElementType& t : kElementTypes) {
                py::dict r;
                r["code"] = t.code;
                r["width"] = t.width;
                r["signed"] = t.is_signed;
                r["range"] = py::make_tuple(t.lo, t.hi);
                // A type without a name gets None here but still has its label.
                r["name"] = t.name != nullptr ? py::object(py::str(t.name)) : py::object(py::none());
                r["label"] = t.label;
                rows.append(r);
            }
            return rows;
        },
        "The element types of tuned parameters, by code (any other code reads as u32).");
    m.def(
        "gage_types",
        [] {
            py::list rows;
            for (const GageType& t : kGageTypes) {
                py::dict r;
                r["code"] = t.code;
                // As with element types, a missing name becomes None while the label is given
                // regardless.
                r["name"] = t.name != nullptr ? py::object(py::str(t.name)) : py::object(py::none());
                r["label"] = t.label;
                rows.append(r);
            }
            return rows;
        },
        "The gage types with a value, by code (a gage of any other type measures nothing).");
    // An unknown name does not raise here, unlike the other lookups by name; the caller has to
    // test for -1 before passing the value on as a frame use.
    m.def("frame_use", &FrameUseFromName, py::arg("name"),
          "The frame-use value of a name; -1 for an unknown one.");
    m.def(
        "frame_uses",
        [] {
            py::list names;
            for (const FrameUseName& u : kFrameUseNames) names.append(u.name);
            return names;
        },
        "The names of the frame uses, by value.");
}

}  // namespace velmozel::python
