// SPDX-License-Identifier: Apache-2.0
#pragma once

// Building tuning containers from a description, and reading a container back into one.
//
// The description is plain data with sensible defaults, so a test can build a tuning fixture in a few lines:
//
//   velmozel::tuning::Section s;
//   s.gages = {{/*id*/ 1, /*gage_type*/ 0, NodeType_f32, /*nodes*/ {1.0, 4.0}}};
//   s.domains = {{/*id*/ 7, /*gage_ids*/ {1}}};
//   s.records = {{Blocks_BNR, {{/*param_id*/ 3, Type_s16, /*precision*/ 0, /*domain_id*/ 7, /*shape*/ {2},
//                               /*data*/ {10, 20, 30, 40}}}}};
//   velmozel::tuning::CpfRecord cpf;
//   cpf.sections = {s};           // frame-use index 0 uses section 0; index 1 has none
//   std::vector<char> blob = velmozel::tuning::BuildContainer(cpf);
//
// The writer writes what it is told: counts come from the vector sizes, an empty array is written as offset
// 0, and nothing is checked beyond what the fields can hold (so malformed records can be built on purpose;
// the validator judges them). Numbers are converted to the stored format by rounding half away from zero and
// saturating to the element's range (f32 nodes are stored as floats).
//
// Layout of a CPF body: the CPFF, then per section its header, its gage, domain, record and domain tables,
// the parameter tables of its records, and then its node arrays, gage-id lists, shapes and node data, in
// description order, back to back without padding. Sections referenced by no frame use are not written.
//
// Show (reading back) accepts what the validator accepts and reproduces the description of a container the
// writer made, so that BuildContainer(ShowContainer(blob)) gives back the same bytes. The length of node data
// and shapes is not stored in the record: show takes the bytes up to the next array of the record (or its
// end), so trailing values and sizes beyond the rank come back too. Bytes that nothing reads (reserved
// fields, offsets relocated but never read, gaps between arrays) and other layouts are not kept: such a
// container shows as the same tuning in the writer's layout.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tuning/cpf.h"
#include "tuning/element_types.h"
#include "tuning/grid.h"
#include "velmozel/export.h"

namespace velmozel {
namespace tuning {

// One interpolation axis.
struct Gage {
    int32_t id = 0;
    int32_t gage_type = 0;  // 0 analog gain, 1 colour temperature, 3 exposure time, 6 total gain, ...
    int32_t node_type = NodeType_f32;  // NodeType: 0 s32, 1 f32 (any other value is stored as s32)
    std::vector<double> nodes;         // ascending; at most 255
    int32_t interpolation = INTERPOLATION_LINEAR;
};

// One interpolation grid.
struct Domain {
    int32_t id = 0;
    std::vector<int> gage_ids;  // outer axis first; each a signed byte
};

// One tuned parameter.
struct Param {
    int32_t param_id = 0;
    int32_t type = Type_s16;  // Type of the stored elements
    int32_t precision = 0;    // Precision code (stored, applied only to configuration units)
    int32_t domain_id = 0;
    std::vector<int32_t> shape = {1};  // elements per node = product; empty: no shape array (offset 0)
    std::vector<double> data;  // E x nodes elements, node (i, j) at E x (i x N_inner + j); empty: no data.
                               // Values beyond those the nodes hold are stored too (and never read).
    // shape_rank when it is not the size of `shape`: a rank below 1 (one element per node; a shape array,
    // if any, is never read), or a rank of 1 or more without a shape array (never evaluated).
    std::optional<int32_t> shape_rank = std::nullopt;

    int32_t ShapeRank() const { return shape_rank ? *shape_rank : static_cast<int32_t>(shape.size()); }
};

// The tuning of one kernel block.
struct Block {
    int32_t block_id = 0;  // Blocks value
    std::vector<Param> params;
    std::optional<int32_t> param_count =
        std::nullopt;  // a negative count written instead of an empty table's 0
};

// Domain table entry; relocated on load, not consulted otherwise (its offset is written as 0).
struct DomainsTableEntry {
    int32_t value = 0;
    int32_t cleared = 0;
};

// One tuning section. A count given here (negative, for a table without entries) is written instead of the
// table's size; the format reads a negative count as no entries.
struct Section {
    std::vector<Gage> gages;
    std::vector<Domain> domains;
    std::vector<Block> records;
    std::vector<DomainsTableEntry> tables;
    std::optional<int32_t> gage_count = std::nullopt;
    std::optional<int32_t> domain_count = std::nullopt;
    std::optional<int32_t> record_count = std::nullopt;
    std::optional<int32_t> table_count = std::nullopt;
};

// A CPF tuning record. use[k] is the index in `sections` of the section of frame-use index k; an index
// outside `sections` (such as -1) writes offset 0. {0, 0} shares one section between both frame uses.
struct CpfRecord {
    std::vector<Section> sections;
    std::array<int, 2> use = {{0, 1}};
};

struct Ull2Entry {
    float gain_key = 0.0f;
    std::array<uint8_t, 6> tuning = {};
};

// A ULL2 tuning record (record id 715, format tag 100): header word, skip, entry count, 16 x skip zero bytes,
// then 12-byte entries (two trailing bytes zero).
struct Ull2Record {
    uint16_t header_word = 0;
    uint16_t skip = 0;
    std::vector<Ull2Entry> entries;
};

// Any other record, written as it stands.
struct RawRecord {
    uint16_t record_id = 0;
    uint8_t format_tag = 0;
    uint8_t reserved = 0;  // header byte 5
    std::vector<char> body;
};

using Record = std::variant<CpfRecord, Ull2Record, RawRecord>;

// A whole container: a 24-byte header (magic, total size, 16 zero bytes), then the records in order. The
// engine reads a container only when its last record is a CPF record, so put ULL2 records first.
struct Container {
    std::string magic = "UMEB";  // first four bytes, zero-padded
    std::vector<Record> records;
};

// The body of a CPF record. Empty, with `error` set, when a field cannot hold the description.
std::vector<char> BuildCpfBody(const CpfRecord& cpf, std::string* error = nullptr);

// A whole container. Empty, with `error` set, when a field cannot hold the description.
std::vector<char> BuildContainer(const Container& container, std::string* error = nullptr);

// A container holding one CPF record.
std::vector<char> BuildContainer(const CpfRecord& cpf, std::string* error = nullptr);

// Reads an unrelocated CPF body back into a description. False, with `error` set to the validator's finding,
// when the body is not accepted.
bool ShowCpfBody(const char* body, size_t size, CpfRecord& out, std::string* error = nullptr);

// Reads a container back into a description: CPF records (which must pass the validator), ULL2 records laid
// out as the writer lays them out, and every other record raw. False, with `error` set, for an unsound walk
// or a CPF record that is not accepted. A container of exactly 24 bytes reads as one without records.
bool ShowContainer(const char* data, size_t size, Container& out, std::string* error = nullptr);

}  // namespace tuning
}  // namespace velmozel
