// SPDX-License-Identifier: Apache-2.0
#pragma once

// Checks a tuning container and its CPF records before anything in them is relocated or read.
//
// A container is refused whole only where reading it as the engine reads it would leave the blob or corrupt
// it; everything else is accepted, and what cannot be used degrades where it stands (the tuning checker,
// velmozel/tuning_check.h, reports it). A CPF record is refused when:
//   - the body is shorter than the 16-byte CPFF, or a section offset does not address a whole 77-byte
//   section;
//   - a table with entries (gages, domains, records, parameters, domain tables, node arrays of node_count x 4
//     bytes, domain gage-id lists, shapes of shape_rank x 4 bytes when shape_rank >= 1) does not lie whole
//     inside the body, or an offset that is relocated but never read lies past its end;
//   - the node data of a parameter that can be interpolated does not hold E x (nodes of its grid) elements of
//     its type inside the body, with the grid chosen as the lookup chooses it (the first domain with the
//     parameter's domain id, else the first), E from its shape (1 when shape_rank < 1); sizes are computed
//     without overflow;
//   - the tables that relocation rewrites (sections, gage, domain, record, parameter and domain tables)
//     overlap each other, or a shape array or gage-id list overlaps one of them, so that an offset would be
//     relocated twice or a count or size read after relocation would have been rewritten (one section used
//     by both frame uses is fine).
// Accepted as the format defines them: a negative count (no entries), a shape_rank below 1 (one element per
// node; the shape is never read, and may be absent), a table offset of 0 where the item then cannot be used,
// gage ids naming no gage, more than 3 gages in a domain, any interpolation or node type, node data of
// parameters that are never interpolated (only its offset must lie inside the body), node values and data
// overlapping anything (they are only read).
//
// A container is refused when its record walk is unsound (each record_size at least 8 and inside the blob),
// a CPF record is refused, or its last record is not a CPF record (the engine reads it only then).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmozel {

struct ValidationResult {
    bool ok = true;
    // Byte offset of the field at fault: in the container, or in the record body when a record is checked
    // alone.
    size_t offset = 0;
    // Position of the record in the container walk; -1 when the fault is not inside a record.
    int record = -1;
    // Path to the item at fault, e.g. "section 0, record 2 (block 17), parameter 1 (id 5)".
    std::string where;
    // The frame-use index of the section at fault, and the block and parameter ids; -1 where none applies.
    int section = -1;
    int block = -1;
    int param = -1;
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
ValidationResult ValidateRecordWalk(const char* data, size_t size,
                                    std::vector<RecordSpan>* records = nullptr);

// One CPF record body of `body_size` bytes (not yet relocated). `body_offset` and `record` only label the
// result.
ValidationResult ValidateCpfRecord(const char* body, size_t body_size, size_t body_offset = 0,
                                   int record = -1);

// The whole container, as the engine reads it: the walk, every CPF record, and a CPF record last.
ValidationResult ValidateContainer(const char* data, size_t size);

}  // namespace velmozel
