// SPDX-License-Identifier: Apache-2.0
#pragma once

// Kernel configuration records as arrays in their natural shape: a colour matrix as 3 x 3, a shading table as
// rows x columns of the part the record's own sizes say is used, the per-channel tables of a record stacked
// into one array. Front ends that hand records to array libraries read them through this.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/record_layouts.h"

namespace velmozel::workbench {

// One array of a record: `shape` (outer first) filled row by row from the start of each part in turn. A
// record field is an array of one part under the field's own name; a stack has one part per channel under a
// name of its own ("tables", "curve_lut").
struct RecordArray {
    std::string name;
    velmozel::ElemType type;
    std::vector<size_t> shape;  // empty for a scalar field
    std::vector<const velmozel::FieldLayout*> parts;

    // Elements taken from each part.
    size_t PartElements() const;
};

// Every field of `record` in table order, in the shape its row of the record layouts states (a scalar, flat,
// fixed, or a grid the record's size fields give), then the layout's stacks of per-channel tables. A grid
// whose used part the record's sizes do not describe (sizes of 0, or more than the table holds) keeps its
// whole length, flat.
std::vector<RecordArray> RecordArrays(const velmozel::RecordLayout& layout, const void* record);

// Copies the elements of `array` out of `record` into `out` (PartElements() x parts x element size bytes).
void CopyRecordArray(const RecordArray& array, const void* record, void* out);

}  // namespace velmozel::workbench
