// SPDX-License-Identifier: Apache-2.0
#pragma once

// Kernel configuration records as named fields, read through the record layout tables.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/record_layouts.h"
#include "velmozel/types.h"

namespace velmozel::workbench {

// Tables longer than this are summarised unless the full form is asked for.
constexpr size_t kLongTable = 16;

// FNV-1a over `size` bytes.
uint32_t Checksum(const void* data, size_t size);

// The record's fields in table order, "name": value (an array for a field of several elements). With `full`
// false a field of more than kLongTable elements becomes {"length", "min", "max", "head", "checksum"}.
nlohmann::ordered_json RecordToJson(const velmozel::RecordLayout& layout, const void* record, bool full);

// The record of a slot ("lin" ... "rgbir" from `out`, "vhdr" from `cp`); null for a null slot.
const void* SlotRecord(const zel_output& out, const xo_cp_output& cp, const velmozel::RecordLayout& layout);

// Every slot of `out` and then "vhdr", each decoded, or null for a null slot.
nlohmann::ordered_json OutputToJson(const zel_output& out, const xo_cp_output& cp, bool full);

// One line per slot: "  lin       present    520 bytes  checksum 1a2b3c4d" or "  lin       null".
std::string OutputSummary(const zel_output& out, const xo_cp_output& cp);

// The fields whose bytes differ between two images of one record: "tuned_4 16 -> 22", or for a long table
// "lut: 12 of 256 values changed" (a table of up to nine values is shown whole). Empty when nothing differs.
std::vector<std::string> FieldChanges(const velmozel::RecordLayout& layout, const void* before,
                                      const void* after);

// The value of element `i` of a field as a double (every element type converts exactly).
double FieldElementAsDouble(const velmozel::FieldLayout& field, const void* record, size_t i);

// The value of element `i` of a field as JSON (integer or float).
nlohmann::ordered_json FieldElement(const velmozel::FieldLayout& field, const void* record, size_t i);

}  // namespace velmozel::workbench
