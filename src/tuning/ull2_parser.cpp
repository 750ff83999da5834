// SPDX-License-Identifier: Apache-2.0
#include "tuning/ull2_parser.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tuning/conversions.h"

namespace {

// Container header: magic (4), total_size (u32), 16 bytes not interpreted; the records follow.
constexpr size_t kContainerHeaderSize = 24;
constexpr size_t kMagicOffset = 0;
constexpr size_t kTotalSizeOffset = 4;
// The header plus one byte. A container of exactly 25 bytes passes this limit, but the walk then
// finds 1 byte left where a record header needs 8 and returns null.
constexpr size_t kMinContainerSize = kContainerHeaderSize + 1;

// Record header: record_size (4), format_tag (1), 1 byte, record_id (u16).
constexpr size_t kRecordHeaderSize = 8;
constexpr uint16_t kUll2RecordIdValue = 715;
constexpr size_t kRecordSizeOffset = 0;
constexpr size_t kFormatTagOffset = 4;
constexpr size_t kRecordIdOffset = 6;

// ULL2 body.
constexpr size_t kHeaderWordOffset = 0;
constexpr size_t kSkipOffset = 2;
constexpr size_t kEntryCountOffset = 4;
constexpr size_t kTableStart = 6;
constexpr size_t kSkipUnit = 16;
constexpr size_t kEntrySize = sizeof(xo_cp_cpf_ull2_entry);

// The bytes are copied rather than read through a cast pointer, because records follow each other
// at whatever distance record_size gives and a field may start at an odd address.
uint16_t ReadU16(const unsigned char* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t ReadU32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

const unsigned char* Bytes(xo_binary_data const* blob) {
    return static_cast<const unsigned char*>(blob->data);
}

// Walks the records from byte 24 while the position is below `end` and returns the start of the first record
// with `record_id` that lies wholly before `end`. A record shorter than its own header (record_size 0 would
// never advance) or a header cut off by `end` stops the walk.
const unsigned char* WalkRecords(const unsigned char* data, size_t end, uint16_t record_id) {
    size_t pos = kContainerHeaderSize;
    while (pos < end) {
        // Subtracting from `end` can't wrap because the loop condition keeps `pos` below it.
        if (end - pos < kRecordHeaderSize) return nullptr;
        const unsigned char* record = data + pos;
        const uint32_t record_size = ReadU32(record + kRecordSizeOffset);
        if (record_size < kRecordHeaderSize) return nullptr;
        // This has to hold before the id is compared, so a matching record that is cut off is not
        // returned. It also keeps `pos` at or below `end` after the step, which the subtraction
        // above relies on.
        if (record_size > end - pos) return nullptr;
        if (ReadU16(record + kRecordIdOffset) == record_id) return record;
        pos += record_size;
    }
    return nullptr;
}

}  // namespace

ULL2_CPFParser::ULL2_CPFParser(xo_binary_data const* blob) {
    const void* body = xo_cp_parse_cpf_record(blob, kUll2RecordIdValue);
    xo_cp_recognize_cpf_data_ull2(body);
    // This follows the recognize call because that call resets `unusable`. The looser walk of
    // find_record skips the magic and size checks, so a record found here but not above means
    // validate_binary_data turned the container down.
    if (body == nullptr && find_record(blob, kUll2RecordIdValue) != nullptr)
        unusable =
            "the container's magic is neither \"CPFF\" nor \"UMEB\", or its total_size is not the blob's "
            "size";
}

ULL2_CPFParser::~ULL2_CPFParser() = default;

int ULL2_CPFParser::validate_binary_data(xo_binary_data const* blob) {
    if (blob == nullptr || blob->data == nullptr) return kUll2StatusUnusable;
    // Needed before the magic and total_size are read: both lie in the first 8 bytes.
    if (blob->size < kTotalSizeOffset + sizeof(uint32_t)) return kUll2StatusMalformed;
    const unsigned char* data = Bytes(blob);
    const bool magic_ok =
        std::memcmp(data + kMagicOffset, "CPFF", 4) == 0 || std::memcmp(data + kMagicOffset, "UMEB", 4) == 0;
    if (!magic_ok) return kUll2StatusMalformed;
    if (ReadU32(data + kTotalSizeOffset) != blob->size) return kUll2StatusMalformed;
    return kUll2StatusOk;
}

void const* ULL2_CPFParser::find_record(xo_binary_data const* blob, unsigned short record_id) {
    if (blob == nullptr || blob->data == nullptr) return nullptr;
    if (blob->size < kTotalSizeOffset + sizeof(uint32_t)) return nullptr;
    const uint32_t total_size = ReadU32(Bytes(blob) + kTotalSizeOffset);
    if (total_size < kMinContainerSize) return nullptr;
    // With a total_size of 100 and a blob of 60 bytes the walk stops at 60; with the numbers
    // swapped it also stops at 60, and the bytes after it are ignored.
    const size_t end = total_size < blob->size ? total_size : blob->size;
    return WalkRecords(Bytes(blob), end, record_id);
}

void const* ULL2_CPFParser::xo_cp_parse_cpf_record(xo_binary_data const* blob, unsigned short record_id) {
    if (validate_binary_data(blob) != kUll2StatusOk) return nullptr;
    if (blob->size < kMinContainerSize) return nullptr;
    const unsigned char* record = static_cast<const unsigned char*>(find_record(blob, record_id));
    return record != nullptr ? record + kRecordHeaderSize : nullptr;
}

void ULL2_CPFParser::xo_cp_recognize_cpf_data_ull2(void const* body, size_t body_size) {
    const unsigned char* b = static_cast<const unsigned char*>(body);
    // Cleared first so that a null body ends with the default table and no reason, which is how
    // callers tell a missing record from an unusable one.
    unusable = nullptr;
    if (b != nullptr) {
        const unsigned char* header = b - kRecordHeaderSize;
        const uint32_t record_size = ReadU32(header + kRecordSizeOffset);
        if (header[kFormatTagOffset] != kUll2RecordTag) {
            unusable = "its format tag is not 100";
        } else if (record_size < kRecordHeaderSize) {
            unusable = "its record_size is smaller than its 8-byte header";
        } else {
            // The record_size counts its own header: 38 states a body of 30 bytes. The check above
            // keeps this subtraction from wrapping.
            const size_t stated = record_size - kRecordHeaderSize;
            unusable = LoadTable(b, stated < body_size ? stated : body_size);
            // The only path that keeps a loaded table. Every other one falls through to
            // Ull2Default.
            if (unusable == nullptr) return;
        }
    }
    Ull2Default();
}

void ULL2_CPFParser::xo_cp_recognize_cpf_data_ull2(void const* body) {
    // SIZE_MAX is never the smaller bound, so the size stated in the record header decides.
    xo_cp_recognize_cpf_data_ull2(body, SIZE_MAX);
}

const char* Ull2TableFault(const void* body_bytes, size_t body_size) {
    const unsigned char* body = static_cast<const unsigned char*>(body_bytes);
    if (body_size < kTableStart) return "the record is too short for its 6-byte header";
    const uint16_t skip = ReadU16(body + kSkipOffset);
    const uint16_t count = ReadU16(body + kEntryCountOffset);
    // With skip 2 the entries start at 6 + 16 x 2 = 38. The largest skip gives 1048566, so the sum
    // doesn't overflow.
    const size_t start = kTableStart + kSkipUnit * skip;
    if (count == 0) return "the table has no entries";
    // `start` is compared first so that the subtraction can't wrap. A 30-byte body with skip 0 has
    // 24 bytes for entries: 2 entries fit exactly, 3 need 36 and are refused.
    if (start > body_size || kEntrySize * count > body_size - start)
        return "the entries (after skip) reach past the end of the record";
    for (uint16_t i = 0; i < count; ++i) {
        float key;
        std::memcpy(&key, body + start + kEntrySize * i, sizeof key);
        // A NaN key compares false with every gain, so the search in InterpolateTuning would pass
        // over it and could use it as the lower neighbour of a blend.
        if (std::isnan(key)) return "a gain key is NaN";
    }
    return nullptr;
}

const char* ULL2_CPFParser::LoadTable(const unsigned char* body, size_t body_size) {
    // The fault check comes before any member is changed, and the members are set only once the
    // copy is complete, so a refused body leaves the previous table in place.
    if (const char* fault = Ull2TableFault(body, body_size)) return fault;
    const uint16_t skip = ReadU16(body + kSkipOffset);
    const uint16_t count = ReadU16(body + kEntryCountOffset);
    const size_t start = kTableStart + kSkipUnit * skip;
    std::unique_ptr<xo_cp_cpf_ull2_entry[]> table(new xo_cp_cpf_ull2_entry[count]);
    std::memcpy(table.get(), body + start, kEntrySize * count);
    header_word = ReadU16(body + kHeaderWordOffset);
    entry_count = count;
    entries = std::move(table);
    default_table = false;
    return nullptr;
}

void ULL2_CPFParser::Ull2Default() {
    header_word = 0;
    entry_count = 1;
    default_table = true;
    entries.reset(new xo_cp_cpf_ull2_entry[1]);
    // As the only entry it is chosen for every gain, so InterpolateTuning returns these bytes
    // unblended.
    entries[0] = xo_cp_cpf_ull2_entry{0.0f, {0, 0, 0, 0, 128, 128}, {0, 0}};
}

int ULL2_CPFParser::InterpolateTuning(float gain, xo_cp_cpf_ull2_tuning_parameters& out) const {
    out.gain = gain;
    if (entry_count == 0 || !entries) return kUll2StatusUnusable;

    const int n = entry_count;
    // Starting at the last entry makes it the result for a gain above every key, and for a NaN
    // gain, which no comparison accepts.
    int k = n - 1;
    for (int i = 0; i < n; ++i) {
        if (entries[i].gain_key >= gain) {
            k = i;
            break;
        }
    }

    if (k > 0 && k < n - 1) {
        const xo_cp_cpf_ull2_entry& lo = entries[k - 1];
        const xo_cp_cpf_ull2_entry& hi = entries[k];
        const float d = hi.gain_key - lo.gain_key;
        // Written as a negation so that a NaN difference is refused too. No byte of out.tuning has
        // been written at this point.
        if (!(d > 0.0f)) return kUll2StatusUnusable;  // keys that do not increase, or are unordered
        for (int j = 0; j < kUll2TuningBytes; ++j) {
            // Each neighbour is weighted by the distance to the other one. For keys 1 and 2 with
            // bytes 10 and 20, gain 1.5 gives (20 x 0.5 + 10 x 0.5) / 1 = 15.
            const float v = (static_cast<float>(hi.tuning[j]) * (gain - lo.gain_key) +
                             static_cast<float>(lo.tuning[j]) * (hi.gain_key - gain)) /
                            d;
            out.tuning[j] = velmozel::Truncate<uint8_t>(v);
        }
        return kUll2StatusOk;
    }

    // A gain at or below the first key has no lower neighbour, so that entry's bytes are copied as
    // they stand.
    std::memcpy(out.tuning, entries[k].tuning, kUll2TuningBytes);
    return kUll2StatusOk;
}
