// SPDX-License-Identifier: Apache-2.0
#include "record.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstring>

#include "errors.h"
#include "records/record_printer.h"

namespace py = pybind11;

namespace velmozel::python {

using velmozel::ElemType;
using velmozel::RecordLayout;
using workbench::RecordArray;

namespace {

// Turns engine output records into Python values by copying their bytes first and interpreting
// them only when a field is asked for. SlotLayouts resolves the requested names and SlotDict
// builds the Python result, both under the GIL; CopySlots stands between them and touches no
// Python object. The two vectors they exchange are matched by index, so their order and length
// must agree. A Record finds its arrays once, on first use, and the bound methods that list, test
// or fetch fields go through that cached list.
py::dtype DtypeOf(ElemType type) {
    switch (type) {
        case ElemType::u8:
            return py::dtype::of<uint8_t>();
        case ElemType::s8:
            return py::dtype::of<int8_t>();
        case ElemType::u16:
            return py::dtype::of<uint16_t>();
        case ElemType::s16:
            return py::dtype::of<int16_t>();
        case ElemType::u32:
            return py::dtype::of<uint32_t>();
        case ElemType::s32:
            return py::dtype::of<int32_t>();
        case ElemType::f32:
            return py::dtype::of<float>();
    }
    // Reached only for a value outside the enumerators; such a field is shown as plain bytes.
    return py::dtype::of<uint8_t>();
}

template <class T>
py::object Number(const unsigned char* p) {
    // The offset of a field in the byte buffer need not suit the alignment of T, so the value is
    // copied out instead of being read through a cast pointer.
    T v;
    std::memcpy(&v, p, sizeof(T));
    return py::cast(v);
}

py::object Scalar(const RecordArray& a, const unsigned char* record) {
    // Get comes here only for an array with an empty shape, whose value sits at the offset of its
    // first part; parts must therefore hold at least one entry.
    const unsigned char* p = record + a.parts[0]->offset;
    switch (a.type) {
        case ElemType::u8:
            return Number<uint8_t>(p);
        case ElemType::s8:
            return Number<int8_t>(p);
        case ElemType::u16:
            return Number<uint16_t>(p);
        case ElemType::s16:
            return Number<int16_t>(p);
        case ElemType::u32:
            return Number<uint32_t>(p);
        case ElemType::s32:
            return Number<int32_t>(p);
        case ElemType::f32:
            return Number<float>(p);
    }
    return py::none();
}

}  // namespace

// The layout is kept by reference and must outlive the record, while the bytes are copied. The
// explicit length keeps zero bytes inside the record; the pointer must be non-null and readable
// for layout.size bytes.
Record::Record(const RecordLayout& layout, const void* record)
    : layout_(layout), bytes_(static_cast<const char*>(record), layout.size) {}

const std::vector<RecordArray>& Record::arrays() const {
    // A separate flag marks the search as done, so a record with no arrays is not searched again
    // at every call. The fill takes no lock of its own; the bound methods reach it under the GIL.
    if (!arrays_found_) {
        arrays_ = workbench::RecordArrays(layout_, bytes_.data());
        arrays_found_ = true;
    }
    return arrays_;
}

// Looks the name up in table order, and the first match decides. The result holds no pointer into
// this record.
py::object Record::Get(const std::string& name) const {
    const auto* record = reinterpret_cast<const unsigned char*>(bytes_.data());
    for (const RecordArray& a : arrays()) {
        if (a.name != name) continue;
        if (a.shape.empty()) return Scalar(a, record);
        // A shape of {3, 3} allocates a new 3 x 3 array that owns its storage, and the values are
        // written straight into it.
        py::array out(DtypeOf(a.type), std::vector<py::ssize_t>(a.shape.begin(), a.shape.end()));
        workbench::CopyRecordArray(a, record, out.mutable_data());
        return std::move(out);
    }
    throw py::key_error(name);
}

std::vector<std::shared_ptr<Record>> CopySlots(const zel_output& out, const xo_cp_output& cp,
                                               const std::vector<const RecordLayout*>& slots) {
    std::vector<std::shared_ptr<Record>> records;
    records.reserve(slots.size());
    for (const RecordLayout* layout : slots) {
        const void* record = workbench::SlotRecord(out, cp, *layout);
        // A null slot still takes a place in the result, because SlotDict pairs records with slots
        // by index.
        records.push_back(record == nullptr ? nullptr : std::make_shared<Record>(*layout, record));
    }
    return records;
}

std::vector<const RecordLayout*> SlotLayouts(const py::object& names) {
    std::vector<const RecordLayout*> layouts;
    if (names.is_none()) {
        for (const RecordLayout& l : velmozel::AllRecordLayouts()) layouts.push_back(&l);
        return layouts;
    }
    // The caller's order and repeats are kept: a name given twice yields two layouts and two
    // copies, which SlotDict then folds into one key. A bare string would be walked character by
    // character.
    for (const py::handle name : names) {
        const std::string slot = py::cast<std::string>(name);
        const RecordLayout* l = velmozel::FindRecordLayout(slot);
        if (l == nullptr) {
            std::string known;
            for (const RecordLayout& k : velmozel::AllRecordLayouts())
                known += (known.empty() ? "" : ", ") + std::string(k.slot);
            RaiseError("unknown slot \"" + slot + "\" (known: " + known + ")");
        }
        layouts.push_back(l);
    }
    return layouts;
}

py::dict SlotDict(const std::vector<const RecordLayout*>& slots,
                  const std::vector<std::shared_ptr<Record>>& records) {
    // Python sees the records of both libraries as one class, velmozel.Record, wrapping this module's copy.
    const py::object wrap = py::module_::import("velmozel._record").attr("Record");
    py::dict d;
    for (size_t i = 0; i < slots.size(); ++i) {
        // The cast shares ownership of the record with Python instead of copying its bytes again.
        // A null record becomes None, so the key is present for a slot without output.
        d[py::str(slots[i]->slot)] = records[i] ? wrap(py::cast(records[i])) : py::none();
    }
    return d;
}

void BindRecord(py::module_& m) {
    // Both engine libraries can be loaded in one process and register this same C++ type, so the
    // registration is local to the module to keep them from clashing. The shared_ptr holder
    // matches what CopySlots makes.
    py::class_<Record, std::shared_ptr<Record>>(m, "Record", py::module_local(), R"doc(
A kernel configuration record as the engine handed it to the pipe, copied out of the engine.

Fields carry the names ``velmozel run`` prints (``record["ccm.matrix"]``); a field of one element is a
number, any other a NumPy array of the field's element type in its natural shape: matrices 3 x 3, shading,
optical-black and weight tables as rows x columns of the part the record's own sizes say is used. The
per-channel tables are also stacked, channel first, under a name of their own: ``curve_lut`` (lin),
``tables`` (obgrid, shd) and ``weight_maps`` (rgbir). Arrays are copies: changing one changes nothing else.
)doc")
        .def_property_readonly(
            "slot", [](const Record& r) { return r.layout().slot; },
            "The output slot (\"lin\" ... \"vhdr\").")
        .def_property_readonly(
            "type_name", [](const Record& r) { return r.layout().type_name; }, "The record's C type.")
        .def_property_readonly(
            "raw", [](const Record& r) { return py::bytes(r.bytes()); },
            "The record's bytes, exactly as the engine laid them out.")
        .def(
            "keys",
            [](const Record& r) {
                py::list names;
                for (const RecordArray& a : r.arrays()) names.append(a.name);
                return names;
            },
            "The names of the record's fields in table order, then its stacked tables.")
        .def(
            "items",
            [](const Record& r) {
                py::list items;
                // Get converts every value here, so this costs a copy of each table; keys() and
                // shape() copy none.
                for (const RecordArray& a : r.arrays()) items.append(py::make_tuple(a.name, r.Get(a.name)));
                return items;
            },
            "(name, value) of every field and stack, as ``keys()`` lists them.")
        .def(
            "shape",
            [](const Record& r, const std::string& name) {
                for (const RecordArray& a : r.arrays()) {
                    // A shape of {3, 3} is cast to a list and then to the tuple (3, 3); an empty
                    // one gives ().
                    if (a.name == name) return py::tuple(py::cast(a.shape));
                }
                throw py::key_error(name);
            },
            py::arg("name"), "The shape of one field or stack, () for a number, without converting it.")
        .def("__getitem__", &Record::Get, py::arg("name"), "The value of one field or stack.")
        .def(
            "__contains__",
            [](const Record& r, const std::string& name) {
                for (const RecordArray& a : r.arrays()) {
                    if (a.name == name) return true;
                }
                return false;
            },
            py::arg("name"), "Whether the record has a field or stack of this name.")
        .def(
            "__iter__",
            [](const Record& r) {
                // The iterator holds its own reference to this list, so it stays valid after the
                // call returns.
                py::list names;
                for (const RecordArray& a : r.arrays()) names.append(a.name);
                return py::iter(names);
            },
            "Iterates over the names, as ``keys()``.")
        .def(
            "__len__", [](const Record& r) { return r.arrays().size(); }, "The number of fields and stacks.")
        .def(
            "__repr__",
            [](const Record& r) {
                return "<velmozel.Record " + std::string(r.layout().slot) + " (" + r.layout().type_name +
                       ", " + std::to_string(r.layout().size) + " bytes)>";
            },
            "The slot, type and size.");
}

}  // namespace velmozel::python
