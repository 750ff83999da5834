// SPDX-License-Identifier: Apache-2.0
#include "tuning/ull2_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first by shifting, so the blobs come out little-endian whatever the byte
// order of the machine running the tests: 0x1234 becomes 34 12.
void PutU16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Same low-byte-first order as PutU16, four bytes; PutF32 and the container builder both go
// through it.
void PutU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The float's bit pattern is copied into an integer and written by PutU32, so a NaN key reaches
// the blob as a NaN, which the malformed-input cases need.
void PutF32(Bytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(b, v);
}

// One table row as the tests state it. This struct is not the serialized form: Ull2Body writes the
// members one by one and adds two padding bytes, so do not copy it into a blob whole.
struct Entry {
    float key;
    uint8_t tuning[6];
};

// A ULL2 record body: header_word, skip, entry_count, 16 x skip filler bytes, the entries.
Bytes Ull2Body(const std::vector<Entry>& entries, uint16_t header_word = 0x1234, uint16_t skip = 0) {
    Bytes b;
    PutU16(b, header_word);
    PutU16(b, skip);
    PutU16(b, static_cast<uint16_t>(entries.size()));
    // The filler is nonzero, so a reader that ignored skip would pick up 0xEE bytes as keys and
    // tuning values instead of harmless zeros.
    b.insert(b.end(), 16u * skip, 0xEE);
    for (const Entry& e : entries) {
        PutF32(b, e.key);
        b.insert(b.end(), e.tuning, e.tuning + 6);
        // Two padding bytes bring a serialized entry to 4 + 6 + 2 = 12 bytes. A body with three
        // entries and no skip is therefore 6 + 3 x 12 = 42 bytes, the number the size cases below
        // build on.
        b.push_back(0xAA);
        b.push_back(0xBB);
    }
    return b;
}

// A container: magic, total_size (the final size unless overridden), 16 filler bytes, then the records.
class Container {
  public:
    // The magic is written without a length or terminator, so it has to be four characters for the
    // 24-byte header size in Build to hold.
    explicit Container(const char* magic = "CPFF") : magic_(magic) {}

    // A record whose record_size is 8 + body size.
    Container& Record(uint16_t id, const Bytes& body, uint8_t tag = 100) {
        return RawRecord(static_cast<uint32_t>(8 + body.size()), id, body, tag);
    }
    // A record with any record_size.
    Container& RawRecord(uint32_t record_size, uint16_t id, const Bytes& body, uint8_t tag = 100) {
        // The record header takes 8 bytes: the size in 0 to 3, the tag in 4, a zero in 5 and the
        // id in 6 and 7. The size is written as given and need not match the body, which is how
        // the tests make records that claim too much or too little.
        PutU32(records_, record_size);
        records_.push_back(tag);
        records_.push_back(0);
        PutU16(records_, id);
        records_.insert(records_.end(), body.begin(), body.end());
        return *this;
    }
    // Zero cannot be forced this way, because Build takes 0 to mean that the real size is wanted.
    Container& TotalSize(uint32_t v) {
        total_size_ = v;
        return *this;
    }

    Bytes Build() const {
        Bytes b(magic_.begin(), magic_.end());
        // The header is 4 bytes of magic, 4 of size and 16 of filler, so the first record starts
        // at offset 24 and a container without records is 24 bytes long.
        PutU32(b, total_size_ != 0 ? total_size_ : static_cast<uint32_t>(24 + records_.size()));
        b.insert(b.end(), 16, 0);
        b.insert(b.end(), records_.begin(), records_.end());
        return b;
    }

  private:
    std::string magic_;
    Bytes records_;
    uint32_t total_size_ = 0;
};

// The result only points into the vector. The vector must outlive it and must not be resized
// meanwhile, so the tests keep each container in a named variable instead of passing a temporary.
xo_binary_data Blob(const Bytes& b) {
    return xo_binary_data{b.data(), static_cast<uint32_t>(b.size())};
}

// Neighbouring values are picked to expose rounding: 20 and 25 or 100 and 129 have means ending in
// .5, and the last column falls from 200 to 100, so a blend has to handle a negative difference
// too.
const std::vector<Entry> kThreeEntries = {
    {1.0f, {10, 20, 30, 40, 100, 200}},
    {2.0f, {11, 25, 30, 41, 129, 100}},
    {4.0f, {50, 60, 70, 80, 90, 99}},
};

// Record 513 takes 8 + 40 = 48 bytes, which puts the header of record 715 at offset 24 + 48 = 72
// and its body at 80. The tests that compare pointers depend on these sizes.
Bytes GoodContainer(const char* magic = "CPFF") {
    return Container(magic).Record(513, Bytes(40, 1), 0).Record(715, Ull2Body(kThreeEntries)).Build();
}

// The ASSERT leaves only this helper when the count is wrong, which avoids looking at entries[0]
// of a table that is not the default; the calling test carries on.
void ExpectDefaultTable(const ULL2_CPFParser& p) {
    EXPECT_EQ(p.header_word, 0);
    ASSERT_EQ(p.entry_count, 1);
    EXPECT_EQ(p.entries[0].gain_key, 0.0f);
    const uint8_t expected[6] = {0, 0, 0, 0, 128, 128};
    EXPECT_EQ(0, std::memcmp(p.entries[0].tuning, expected, 6));
}

// The bytes are widened to int so that a failure prints numbers instead of characters.
void ExpectTuning(const xo_cp_cpf_ull2_tuning_parameters& out, std::vector<int> expected) {
    EXPECT_EQ(std::vector<int>(out.tuning, out.tuning + 6), expected);
}

TEST(Ull2Parser, ReadsTheTableOfItsRecord) {
    // The table sits behind another record and behind 2 x 16 = 32 filler bytes, so its entries
    // start at body offset 6 + 32 = 38. Reading the right keys shows that both the record walk and
    // skip are followed.
    const Bytes c =
        Container("UMEB").Record(513, Bytes(40, 1), 0).Record(715, Ull2Body(kThreeEntries, 7, 2)).Build();
    const xo_binary_data blob = Blob(c);
    ULL2_CPFParser p(&blob);
    EXPECT_EQ(p.header_word, 7);
    ASSERT_EQ(p.entry_count, 3);
    EXPECT_EQ(p.entries[2].gain_key, 4.0f);
    EXPECT_EQ(p.entries[1].tuning[4], 129);
}

TEST(Ull2Parser, InterpolatesBetweenTheEntriesAroundTheGain) {
    const Bytes c = GoodContainer();
    const xo_binary_data blob = Blob(c);
    ULL2_CPFParser p(&blob);
    xo_cp_cpf_ull2_tuning_parameters out{};

    // Halfway between entries 0 and 1: the mean, truncated toward zero.
    EXPECT_EQ(p.InterpolateTuning(1.5f, out), 0);
    // The result carries the gain that was asked for, not the key of an entry.
    EXPECT_EQ(out.gain, 1.5f);
    // At 1.5 the weight is (1.5 - 1) / (2 - 1) = 0.5. The second value is 20 + 0.5 x 5 = 22.5,
    // giving 22, and the fifth is 100 + 0.5 x 29 = 114.5, giving 114.
    ExpectTuning(out, {10, 22, 30, 40, 114, 150});

    // At or below the first key: entry 0.
    EXPECT_EQ(p.InterpolateTuning(1.0f, out), 0);
    ExpectTuning(out, {10, 20, 30, 40, 100, 200});
    EXPECT_EQ(p.InterpolateTuning(0.25f, out), 0);
    ExpectTuning(out, {10, 20, 30, 40, 100, 200});

    // Between the last two keys and above the last key: the last entry unchanged.
    EXPECT_EQ(p.InterpolateTuning(3.0f, out), 0);
    // A blend at 3.0 would give (11 + 50) / 2 = 30 for the first value. Expecting 50 pins down
    // that the last interval is a step and not a ramp.
    ExpectTuning(out, {50, 60, 70, 80, 90, 99});
    EXPECT_EQ(p.InterpolateTuning(100.0f, out), 0);
    ExpectTuning(out, {50, 60, 70, 80, 90, 99});

    // A NaN gain finds no key at or above it: the last entry.
    EXPECT_EQ(p.InterpolateTuning(std::numeric_limits<float>::quiet_NaN(), out), 0);
    ExpectTuning(out, {50, 60, 70, 80, 90, 99});
}

TEST(Ull2Parser, EqualKeysBelowTheGainStillBlend) {
    // The search takes the first key at or above the gain, so the key before it is always lower.
    const Bytes c = Container()
                        .Record(715, Ull2Body({{1.0f, {0, 0, 0, 0, 0, 0}},
                                               {2.0f, {100, 100, 100, 100, 100, 100}},
                                               {2.0f, {200, 200, 200, 200, 200, 200}},
                                               {4.0f, {0, 0, 0, 0, 0, 0}}}))
                        .Build();
    const xo_binary_data blob = Blob(c);
    ULL2_CPFParser p(&blob);
    xo_cp_cpf_ull2_tuning_parameters out{};
    // The keys are 1, 2, 2, 4, so the search stops at index 1 and blends from key 1 to key 2 with
    // full weight on the latter. The result is 100, and the two equal keys are not used as a pair,
    // whose difference of 0 could not be divided by.
    EXPECT_EQ(p.InterpolateTuning(2.0f, out), 0);
    ExpectTuning(out, {100, 100, 100, 100, 100, 100});
}

TEST(Ull2Parser, UnorderedKeysAroundTheGainGiveStatus32AndKeepTheResult) {
    const Bytes c = GoodContainer();
    const xo_binary_data blob = Blob(c);
    ULL2_CPFParser p(&blob);
    // The key is overwritten after parsing because a blob holding a NaN key would be replaced by
    // the default table. With gain 1.5 the search passes the NaN, stops at key 2.0 and finds a key
    // before it that does not compare as lower.
    p.entries[0].gain_key = std::numeric_limits<float>::quiet_NaN();
    xo_cp_cpf_ull2_tuning_parameters out{};
    // The sevens are a marker: if they are still there after the call, the failing path wrote the
    // gain but left the tuning alone.
    std::memset(out.tuning, 7, 6);
    EXPECT_EQ(p.InterpolateTuning(1.5f, out), 32);
    EXPECT_EQ(out.gain, 1.5f);
    ExpectTuning(out, {7, 7, 7, 7, 7, 7});
}

TEST(Ull2Parser, DefaultTableInterpolatesToFactorOne) {
    ULL2_CPFParser p(nullptr);
    ExpectDefaultTable(p);
    xo_cp_cpf_ull2_tuning_parameters out{};
    // The single key is 0, so a gain of 8 lies above the last key and takes that entry unchanged.
    // A missing table is thus no error: the status stays 0.
    EXPECT_EQ(p.InterpolateTuning(8.0f, out), 0);
    ExpectTuning(out, {0, 0, 0, 0, 128, 128});
}

// Every malformed, mislabelled or out-of-bounds input yields the default table without reading outside the
// blob.
TEST(Ull2Parser, UnusableInputGivesTheDefaultTable) {
    // Byte offsets in a body are 0 for header_word, 2 for skip and 4 for entry_count, low byte
    // first. Four entries would need 6 + 4 x 12 = 54 bytes where the record holds 42.
    Bytes entry_count_too_large = Ull2Body(kThreeEntries);
    entry_count_too_large[4] = 4;  // one entry more than the record holds
    Bytes skip_past_end = Ull2Body(kThreeEntries);
    skip_past_end[2] = 3;  // 48 bytes skipped: the third entry ends past the record
    Bytes skip_far_past_end = Ull2Body(kThreeEntries);
    // This is the high byte of skip, so skip becomes 0xFF00 = 65280 and the entries would start
    // more than a million bytes further on.
    skip_far_past_end[3] = 0xFF;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case {
        const char* name;
        Bytes container;
    };
    // A container with just the three-entry record is 24 + 8 + 42 = 74 bytes, so the two
    // total_size cases miss by one byte on either side. The cases with a bad record_size put it in
    // front of a good 715 record, which must then stay unfound: a size of 0 gives a walk no way to
    // advance.
    const std::vector<Case> cases = {
        {"no ULL2 record", Container().Record(513, Bytes(40, 1), 0).Build()},
        {"format_tag not 100", Container().Record(715, Ull2Body(kThreeEntries), 'e').Build()},
        {"magic neither CPFF nor UMEB", Container("CPFX").Record(715, Ull2Body(kThreeEntries)).Build()},
        {"total_size larger than the blob",
         Container().Record(715, Ull2Body(kThreeEntries)).TotalSize(24 + 8 + 42 + 1).Build()},
        {"total_size smaller than the blob",
         Container().Record(715, Ull2Body(kThreeEntries)).TotalSize(24 + 8 + 42 - 1).Build()},
        {"entry_count 0", Container().Record(715, Ull2Body({})).Build()},
        {"entry_count larger than the record", Container().Record(715, entry_count_too_large).Build()},
        {"skip reaching past the record", Container().Record(715, skip_past_end).Build()},
        {"skip far past the blob", Container().Record(715, skip_far_past_end).Build()},
        {"NaN gain key",
         Container().Record(715, Ull2Body({{1.0f, {1, 1, 1, 1, 1, 1}}, {nan, {2, 2, 2, 2, 2, 2}}})).Build()},
        {"NaN first gain key",
         Container().Record(715, Ull2Body({{nan, {1, 1, 1, 1, 1, 1}}, {2.0f, {2, 2, 2, 2, 2, 2}}})).Build()},
        {"body shorter than its header", Container().Record(715, Bytes{1, 0, 0}).Build()},
        {"record_size 0 before the record",
         Container().RawRecord(0, 513, Bytes(8, 0), 0).Record(715, Ull2Body(kThreeEntries)).Build()},
        {"record_size shorter than a header",
         Container().RawRecord(5, 513, Bytes(8, 0), 0).Record(715, Ull2Body(kThreeEntries)).Build()},
        {"ULL2 record reaching past the container",
         Container().RawRecord(8 + 42 + 12, 715, Ull2Body(kThreeEntries)).Build()},
        {"blob of 24 bytes", Container().Build()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const xo_binary_data blob = Blob(c.container);
        ULL2_CPFParser p(&blob);
        ExpectDefaultTable(p);
    }

    // The size claims 100 bytes although there is no data, so the size alone must not be relied
    // on.
    const xo_binary_data null_data{nullptr, 100};
    ULL2_CPFParser p(&null_data);
    ExpectDefaultTable(p);
}

// Two failures are told apart: 32 means there is no blob or no data pointer, 8 means there are
// bytes but they do not form a container. The magic is case-sensitive, so "umeb" fails where
// "UMEB" passes.
TEST(Ull2Parser, ValidateBinaryDataStatusCodes) {
    const Bytes good = GoodContainer();
    const Bytes umeb = GoodContainer("UMEB");
    const Bytes bad_magic = Container("umeb").Record(715, Ull2Body(kThreeEntries)).Build();
    const Bytes bad_size = Container().Record(715, Ull2Body(kThreeEntries)).TotalSize(1000).Build();
    const Bytes tiny = {'C', 'P', 'F'};
    const xo_binary_data null_data{nullptr, 10};

    const xo_binary_data b_good = Blob(good), b_umeb = Blob(umeb), b_magic = Blob(bad_magic),
                         b_size = Blob(bad_size), b_tiny = Blob(tiny);
    EXPECT_EQ(ULL2_CPFParser::validate_binary_data(&b_good), 0);
    EXPECT_EQ(ULL2_CPFParser::validate_binary_data(&b_umeb), 0);
    EXPECT_EQ(ULL2_CPFParser::validate_binary_data(&b_magic), 8);
    EXPECT_EQ(ULL2_CPFParser::validate_binary_data(&b_size), 8);
    EXPECT_EQ(ULL2_CPFParser::validate_binary_data(&b_tiny), 8);
    EXPECT_EQ(ULL2_CPFParser::validate_binary_data(&null_data), 32);
    EXPECT_EQ(ULL2_CPFParser::validate_binary_data(nullptr), 32);
}

// Each record here is 8 + 4 = 12 bytes, so the first 513 record has its header at 24 + 12 and the
// second one at 24 + 24. A magic that fails validation does not stop find_record, but it does stop
// xo_cp_parse_cpf_record.
TEST(Ull2Parser, FindRecordWalksWithoutTheContainerChecks) {
    const Bytes c = Container("none")
                        .Record(715, Bytes(4, 1))
                        .Record(513, Bytes(4, 2), 0)
                        .Record(513, Bytes(4, 3), 0)
                        .Build();
    const xo_binary_data blob = Blob(c);
    // The first record with the id wins; the result is the record header.
    EXPECT_EQ(ULL2_CPFParser::find_record(&blob, 513), c.data() + 24 + 12);
    EXPECT_EQ(ULL2_CPFParser::find_record(&blob, 715), c.data() + 24);
    EXPECT_EQ(ULL2_CPFParser::find_record(&blob, 99), nullptr);
    // The magic is checked before a body is handed out.
    EXPECT_EQ(ULL2_CPFParser::xo_cp_parse_cpf_record(&blob, 715), nullptr);

    // A total_size below 25 finds nothing; one beyond the blob is bounded by the blob.
    const Bytes small = Container().Record(715, Bytes(4, 1)).TotalSize(24).Build();
    const xo_binary_data b_small = Blob(small);
    EXPECT_EQ(ULL2_CPFParser::find_record(&b_small, 715), nullptr);
    const Bytes cut = Container().Record(715, Bytes(4, 1)).Record(513, Bytes(4, 2), 0).TotalSize(500).Build();
    // The blob is declared one byte short, 47 of 48 bytes. Record 715 ends at 36 and is still
    // found, while record 513 would end at 48 and is not.
    const xo_binary_data b_cut{cut.data(), static_cast<uint32_t>(cut.size() - 1)};
    EXPECT_EQ(ULL2_CPFParser::find_record(&b_cut, 715), cut.data() + 24);
    EXPECT_EQ(ULL2_CPFParser::find_record(&b_cut, 513), nullptr);
}

TEST(Ull2Parser, ParseCpfRecordReturnsTheBody) {
    const Bytes c = GoodContainer();
    const xo_binary_data blob = Blob(c);
    EXPECT_EQ(ULL2_CPFParser::xo_cp_parse_cpf_record(&blob, 513), c.data() + 24 + 8);
    // The body begins 8 bytes after the record header, here 24 + 48 + 8 = 80.
    EXPECT_EQ(ULL2_CPFParser::xo_cp_parse_cpf_record(&blob, 715), c.data() + 24 + 48 + 8);
    EXPECT_EQ(ULL2_CPFParser::xo_cp_parse_cpf_record(&blob, 1), nullptr);
    EXPECT_EQ(ULL2_CPFParser::xo_cp_parse_cpf_record(nullptr, 715), nullptr);
}

TEST(Ull2Parser, RecognizeReadsOnlyTheBytesAvailable) {
    const Bytes c = GoodContainer();
    const xo_binary_data blob = Blob(c);
    const void* body = ULL2_CPFParser::xo_cp_parse_cpf_record(&blob, 715);
    ASSERT_NE(body, nullptr);

    // One parser is used for all the calls on purpose: a good body replaces the table, and a
    // rejected one resets it to the default rather than keeping the entries read before.
    ULL2_CPFParser p(nullptr);
    p.xo_cp_recognize_cpf_data_ull2(body, 6 + 3 * 12);
    EXPECT_EQ(p.entry_count, 3);
    // One byte short of three entries drops the whole table; the two complete entries are not
    // kept.
    p.xo_cp_recognize_cpf_data_ull2(body, 6 + 3 * 12 - 1);
    ExpectDefaultTable(p);
    // Without a size argument the record header in front of the body matters, so the pointer has
    // to lead into a container and not to a loose body.
    p.xo_cp_recognize_cpf_data_ull2(body);
    EXPECT_EQ(p.entry_count, 3);
    p.xo_cp_recognize_cpf_data_ull2(nullptr);
    ExpectDefaultTable(p);

    // A body whose record header is not tagged 100 is not read.
    const void* cpf_body = ULL2_CPFParser::xo_cp_parse_cpf_record(&blob, 513);
    p.xo_cp_recognize_cpf_data_ull2(cpf_body);
    ExpectDefaultTable(p);
}

}  // namespace
