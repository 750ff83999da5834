#pragma once

// Checks a tuning container and its CPF records before anything in them is relocated or read.
//
// A CPF record is accepted only when relocating and evaluating it stays inside the record body:
//   - the body holds the 16-byte CPFF; each section offset is 0 or addresses a whole 77-byte section;
//   - every count is non-negative; a table with entries has a non-zero offset, and the whole table (count x
//   entry
//     size) lies inside the body: gage, domain, record, parameter and domain tables, node arrays
//     (node_count x 4 bytes), domain gage-id lists, shape arrays (shape_rank x 4 bytes);
//   - offsets that are relocated but never read lie inside the body (or at its end);
//   - a domain has at most 3 gages, and each of its gage ids names a gage of the same section;
//   - the node data of a parameter holds E x (product of the node counts of its domain) elements of its type,
//     with the domain chosen as the lookup chooses it (the first with the parameter's domain id, else the
//     first);
//   - the tables that relocation rewrites (sections, gage, domain, record, parameter and domain tables) do
//   not
//     overlap each other, and shape arrays and gage-id lists do not overlap them, so no offset is relocated
//     twice and no count or size read later has been rewritten. One section referenced by both frame uses is
//     fine.
// Sizes are computed without overflow. Node values and node data may overlap anything: they are only read.
//
// A container is accepted when its record walk is sound (each record_size at least 8 and inside the blob),
// every CPF record is accepted, and its last record is a CPF record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "velmozel/export.h"

namespace velmozel {

struct VELMOZEL_API ValidationResult {
    bool ok = true;
    // Byte offset of the field at fault: in the container, or in the record body when a record is checked
    // alone.
    size_t offset = 0;
    // Position of the record in the container walk; -1 when the fault is not inside a record.
    int record = -1;
    // Path to the item at fault, e.g. "section 0, record 2 (block 17), parameter 1 (id 5)".
    std::string where;
    // What is wrong.
    std::string what;

    // One line for a person: "byte 312, record 0, section 0, gage 1 (id 2): ...", or "ok".
    std::string ToString() const;
    explicit operator bool() const { return ok; }
};

// One record of a container.
struct RecordSpan {
    size_t offset = 0;  // of the record header in the container
    int32_t size = 0;   // record_size, header included
    uint8_t format_tag = 0;
    uint8_t reserved = 0;  // byte 5 of the header
    uint16_t record_id = 0;

    size_t body_offset() const { return offset + 8; }
    size_t body_size() const { return static_cast<size_t>(size) - 8; }
};

// The record walk from byte 24: the container holds more than 24 bytes, and every record has a whole header
// and a record_size of at least 8 that stays inside the blob. Fills `records` (when given) with the records.
VELMOZEL_API ValidationResult ValidateRecordWalk(const char* data, size_t size,
                                                 std::vector<RecordSpan>* records = nullptr);

// One CPF record body of `body_size` bytes (not yet relocated). `body_offset` and `record` only label the
// result.
VELMOZEL_API ValidationResult ValidateCpfRecord(const char* body, size_t body_size, size_t body_offset = 0,
                                                int record = -1);

// The whole container, as the engine reads it: the walk, every CPF record, and a CPF record last.
VELMOZEL_API ValidationResult ValidateContainer(const char* data, size_t size);

}  // namespace velmozel
