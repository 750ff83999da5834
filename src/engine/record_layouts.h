// SPDX-License-Identifier: Apache-2.0
#pragma once

// Descriptions of the kernel configuration records: for each record, its fields with byte offset, element
// type and element count. The command-line tool prints records as named fields from them, and the tests read
// them instead of spelling each record out again.
//
// Fields of embedded sub-records are listed under their path ("ccm.matrix", "transform[1].beta"); reserved
// bytes are listed as fields too, so that a table accounts for every byte except alignment padding.

#include <cstddef>
#include <string>
#include <vector>

#include "kernels/record_field.h"

namespace velmozel {

struct RecordLayout {
    const char* slot;       // zel_output slot name, or "vhdr" for the xo_cp_output record
    const char* type_name;  // the record's type
    size_t size;            // bytes
    const FieldLayout* fields;
    size_t field_count;
};

// The fields of record type R (one specialisation per kernel configuration record).
struct RecordFields {
    const FieldLayout* fields;
    size_t count;
};
template <class R>
RecordFields FieldsOf();

// Every record, in zel_output slot order, then "vhdr" (from the kernel table, engine/kernel_table.h).
const std::vector<RecordLayout>& AllRecordLayouts();

// The record published in the given slot ("lin", "obgrid", ..., "rgbir", "vhdr"); null for an unknown name.
const RecordLayout* FindRecordLayout(const std::string& slot);

}  // namespace velmozel
