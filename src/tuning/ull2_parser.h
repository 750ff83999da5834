// SPDX-License-Identifier: Apache-2.0
#pragma once

// The ULL2 tuning record: a short table of low-light noise-reduction bytes keyed by total sensor gain.
//
// Record body (after the 8-byte record header, whose format_tag is 100):
//   0  u16 header_word   stored, not interpreted
//   2  u16 skip          the entries start at body offset 6 + 16 x skip
//   4  u16 entry_count   number of 12-byte entries, ascending by gain_key
//
// Every read is bounded by the blob: a record that does not lie inside its container, a table that reaches
// past the end of its record, a table without entries or with a NaN key is unusable and the parser keeps its
// default table (one entry, tuning[4] = tuning[5] = 128).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "velmozel/export.h"
#include "velmozel/types.h"

// Status codes of the parser.
constexpr int kUll2StatusOk = 0;
constexpr int kUll2StatusMalformed = 8;  // container magic or size wrong
constexpr int kUll2StatusUnusable = 32;  // missing argument, or keys around the gain that do not increase

constexpr uint8_t kUll2RecordTag = 100;  // format_tag of a ULL2 record ('d')
constexpr int kUll2TuningBytes = 6;

// One table entry (12 bytes).
struct xo_cp_cpf_ull2_entry {
    float gain_key;                    // total gain at which the entry applies
    uint8_t tuning[kUll2TuningBytes];  // the engine consumes tuning[4] and tuning[5]
    uint8_t reserved[2];
};
static_assert(sizeof(xo_cp_cpf_ull2_entry) == 12 && offsetof(xo_cp_cpf_ull2_entry, tuning) == 4,
              "xo_cp_cpf_ull2_entry layout");

// The per-frame result.
struct xo_cp_cpf_ull2_tuning_parameters {
    float gain;  // the gain asked for
    uint8_t tuning[kUll2TuningBytes];
};
static_assert(offsetof(xo_cp_cpf_ull2_tuning_parameters, tuning) == 4,
              "xo_cp_cpf_ull2_tuning_parameters layout");

// Why a ULL2 record body of `body_size` readable bytes is unusable (the parser then keeps its default table),
// or null when its table is used.
const char* Ull2TableFault(const void* body, size_t body_size);

class VELMOZEL_API ULL2_CPFParser {
  public:
    // Builds the table from the ULL2 record of the blob, or the default table. `blob` may be null.
    explicit ULL2_CPFParser(xo_binary_data const* blob);
    ~ULL2_CPFParser();
    ULL2_CPFParser(const ULL2_CPFParser&) = delete;
    ULL2_CPFParser& operator=(const ULL2_CPFParser&) = delete;

    // Body of the first record with `record_id` in a container that passes validate_binary_data and is at
    // least 25 bytes long, or null. A returned body lies with its whole record inside the blob.
    static void const* xo_cp_parse_cpf_record(xo_binary_data const* blob, unsigned short record_id);

    // Start (header) of the first record with `record_id`, or null. Walks without the magic and size checks,
    // but never past the smaller of the container's total_size and the blob size, and only returns a record
    // that lies wholly inside that range.
    static void const* find_record(xo_binary_data const* blob, unsigned short record_id);

    // 32: blob or its data is null; 8: the blob is too short for the container header, the magic is neither
    // "CPFF" nor "UMEB", or total_size differs from the blob size; 0 otherwise.
    static int validate_binary_data(xo_binary_data const* blob);

    // Builds the table from a ULL2 record body, or the default table. `body` must be preceded by its 8-byte
    // record header, and `body_size` bytes from `body` must be readable; the table is read only within the
    // smaller of `body_size` and the body size the header states.
    void xo_cp_recognize_cpf_data_ull2(void const* body, size_t body_size);

    // The same for a body whose header states its size truthfully, such as one returned by
    // xo_cp_parse_cpf_record: the table is read only within the record.
    void xo_cp_recognize_cpf_data_ull2(void const* body);

    // Sets the default table: header_word 0, one entry with gain_key 0 and tuning bytes 0, 0, 0, 0, 128, 128.
    void Ull2Default();

    // Blends the two entries around `gain` into `out`. 0 on success; 32 when the keys around the gain do not
    // increase (out.tuning is then left unchanged) or the table is empty.
    int InterpolateTuning(float gain, xo_cp_cpf_ull2_tuning_parameters& out) const;

    // The table; read-only after construction.
    uint16_t header_word = 0;
    uint16_t entry_count = 0;
    std::unique_ptr<xo_cp_cpf_ull2_entry[]> entries;
    // True while the default table applies; then `unusable` says why the blob's ULL2 record was not read, or
    // is null when the blob has no ULL2 record.
    bool default_table = true;
    const char* unusable = nullptr;

  private:
    // Loads the table from a body of `body_size` readable bytes; null, or why the table is unusable.
    const char* LoadTable(const unsigned char* body, size_t body_size);
};
