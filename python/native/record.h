// SPDX-License-Identifier: Apache-2.0
#pragma once

// A kernel configuration record as Python sees it: a copy of its bytes, its fields by the names the tool
// prints, each a NumPy array in its natural shape (or a number for a one-element field).

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/record_layouts.h"
#include "records/record_arrays.h"
#include "velmozel/types.h"

namespace velmozel::python {

class Record {
  public:
    Record(const velmozel::RecordLayout& layout, const void* record);

    const velmozel::RecordLayout& layout() const { return layout_; }
    const std::string& bytes() const { return bytes_; }
    // The arrays of the record (fields, then stacks), found on first use.
    const std::vector<workbench::RecordArray>& arrays() const;
    // The array or number of one name; KeyError for a name the record does not have.
    pybind11::object Get(const std::string& name) const;

  private:
    const velmozel::RecordLayout& layout_;
    std::string bytes_;
    mutable std::vector<workbench::RecordArray> arrays_;
    mutable bool arrays_found_ = false;
};

// Every slot asked for (null: all, in output order) to a Record copied out of `out` / `cp`, or to null for a
// null slot. Takes no Python object: may run without the GIL.
std::vector<std::shared_ptr<Record>> CopySlots(const zel_output& out, const xo_cp_output& cp,
                                               const std::vector<const velmozel::RecordLayout*>& slots);

// The layouts of the slot names in `names`, or of every slot for None. Raises velmozel.Error for an unknown
// name.
std::vector<const velmozel::RecordLayout*> SlotLayouts(const pybind11::object& names);

// {slot: velmozel.Record or None} of copied slots.
pybind11::dict SlotDict(const std::vector<const velmozel::RecordLayout*>& slots,
                        const std::vector<std::shared_ptr<Record>>& records);

void BindRecord(pybind11::module_& m);

}  // namespace velmozel::python
