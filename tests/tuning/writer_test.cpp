// SPDX-License-Identifier: Apache-2.0
#include "tuning/writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace velmozel::tuning;

// Copies through memcpy because the offsets need not be aligned: the second ULL2 entry's float is
// read at byte 66, which is no multiple of 4. There is no bounds check, so the caller must know
// that at plus sizeof(T) lies within the blob.
template <class T>
T Peek(const std::vector<char>& b, size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof(T));
    return v;
}

// A section with two gages of both node formats, a one- and a two-axis domain, two blocks and a domain table.
Section RichSection(int salt) {
    // salt reaches only the last value of the first parameter, so sections built with 0, 1, 2 and
    // 3 end it in -6, -5, -4 and -3 and are otherwise equal.
    Section s;
    s.gages = {{1, 0, NodeType_f32, {1.0, 2.5, 8.0}, INTERPOLATION_LINEAR},
               {2, 1, NodeType_s32, {2800, 6500}, INTERPOLATION_NEAREST}};
    s.domains = {{10, {1}}, {11, {1, 2}}};
    // Data counts are elements times domain nodes. Domain 10 has the 3 nodes of gage 1, so shape
    // {2} needs 6 values and shape {3, 1} needs 9; domain 11 has 3 x 2 nodes, so shape {1} needs
    // 6.
    s.records = {{Blocks_BNR,
                  {{3, Type_s16, 0, 10, {2}, {1, -2, 3, -4, 5, -6.0 + salt}},
                   {4, Type_u8, 0, 11, {1}, {1, 2, 3, 4, 5, 6}},
                   {5, Type_u32_0, 24, 11, {}, {}}}},  // no shape and no data
                 {Blocks_XNR3, {{0, Type_s8, 0, 10, {3, 1}, {-1, -2, -3, 4, 5, 6, 7, 8, 9}}}}};
    s.tables = {{7, 9}};
    return s;
}

// The order of the records is part of the tests: the layout test computes offsets for the ULL2
// record first and the raw one second, and the round trip looks up records 0, 1, 3 and 4 by index.
Container RichContainer() {
    Ull2Record ull2;
    ull2.header_word = 0x1234;
    ull2.skip = 1;
    ull2.entries = {{1.0f, {{1, 2, 3, 4, 128, 128}}}, {4.0f, {{5, 6, 7, 8, 64, 200}}}};
    RawRecord other;
    other.record_id = 99;
    other.format_tag = 7;
    other.reserved = 1;
    other.body = {'a', 'b', 'c'};
    CpfRecord two_sections;
    two_sections.sections = {RichSection(0), RichSection(1)};
    CpfRecord shared;
    shared.sections = {RichSection(2)};
    // Each entry of use is an index into sections, so here both frame uses read section 0.
    shared.use = {{0, 0}};
    CpfRecord second_only;
    second_only.sections = {RichSection(3)};
    // -1 is no index into sections: the first frame use has no section and only the second reads
    // section 0.
    second_only.use = {{-1, 0}};
    Container c;
    c.records = {ull2, other, two_sections, shared, second_only};
    return c;
}

TEST(TuningWriter, WritesTheContainerHeaderAndUll2RecordLayout) {
    const std::vector<char> blob = BuildContainer(RichContainer());
    // An assertion, so that the unchecked reads below do not start on a blob too short for them.
    ASSERT_GT(blob.size(), 24u);
    EXPECT_EQ(std::string(blob.data(), 4), "UMEB");
    EXPECT_EQ(Peek<uint32_t>(blob, 4), blob.size());
    for (size_t i = 8; i < 24; ++i) EXPECT_EQ(blob[i], 0) << i;

    // ULL2 record: header, then header word, skip, count, 16 x skip zero bytes, 12-byte entries.
    EXPECT_EQ(Peek<int32_t>(blob, 24), 8 + 6 + 16 + 2 * 12);
    EXPECT_EQ(Peek<uint8_t>(blob, 28), 100);
    EXPECT_EQ(Peek<uint16_t>(blob, 30), 715);
    EXPECT_EQ(Peek<uint16_t>(blob, 32), 0x1234);
    EXPECT_EQ(Peek<uint16_t>(blob, 34), 1);
    EXPECT_EQ(Peek<uint16_t>(blob, 36), 2);
    // 38 is the 24-byte container header, the 8-byte record header and the 6 bytes of three 16-bit
    // fields; skip is 1, which adds 16 more.
    const size_t entries = 38 + 16;
    EXPECT_EQ(Peek<float>(blob, entries + 12), 4.0f);
    // Skips the first entry and the second one's float to reach the last of its six byte values.
    EXPECT_EQ(Peek<uint8_t>(blob, entries + 12 + 4 + 5), 200);

    // The raw record stands as given.
    const size_t raw = 24 + 8 + 6 + 16 + 24;
    // The size counts the 8-byte record header as well as the body: 8 + 3, with no rounding up to
    // a multiple of 4.
    EXPECT_EQ(Peek<int32_t>(blob, raw), 11);
    EXPECT_EQ(Peek<uint8_t>(blob, raw + 4), 7);
    EXPECT_EQ(Peek<uint8_t>(blob, raw + 5), 1);
    EXPECT_EQ(Peek<uint16_t>(blob, raw + 6), 99);
    EXPECT_EQ(std::string(blob.data() + raw + 8, 3), "abc");
}

TEST(TuningWriter, ShowThenBuildReproducesTheBytes) {
    const std::vector<char> blob = BuildContainer(RichContainer());
    Container shown;
    std::string error;
    ASSERT_TRUE(ShowContainer(blob.data(), blob.size(), shown, &error)) << error;
    ASSERT_EQ(shown.records.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<Ull2Record>(shown.records[0]));
    EXPECT_TRUE(std::holds_alternative<RawRecord>(shown.records[1]));
    // Comparing bytes covers sizes, offsets and padding too, which comparing the two descriptions
    // would not.
    EXPECT_EQ(BuildContainer(shown), blob);

    const CpfRecord& shared = std::get<CpfRecord>(shown.records[3]);
    // Two uses of one section must come back as one shared section, not as two equal copies.
    EXPECT_EQ(shared.sections.size(), 1u);
    EXPECT_EQ(shared.use, (std::array<int, 2>{{0, 0}}));
    const CpfRecord& second_only = std::get<CpfRecord>(shown.records[4]);
    EXPECT_EQ(second_only.use, (std::array<int, 2>{{-1, 0}}));
}

TEST(TuningWriter, SwappedAndUnusedSectionsStillReproduce) {
    CpfRecord cpf;
    cpf.sections = {RichSection(0), RichSection(1), RichSection(2)};
    cpf.use = {{2, 0}};  // section 1 is used by no frame use and is not written
    const std::vector<char> blob = BuildContainer(cpf);
    Container shown;
    ASSERT_TRUE(ShowContainer(blob.data(), blob.size(), shown));
    const CpfRecord& back = std::get<CpfRecord>(shown.records[0]);
    EXPECT_EQ(back.sections.size(), 2u);
    // With section 1 left out, section 2 moves down to index 1 and section 0 keeps its place, so
    // {2, 0} reads back as {1, 0}.
    EXPECT_EQ(back.use, (std::array<int, 2>{{1, 0}}));
    EXPECT_EQ(BuildContainer(shown), blob);
}

// Integers are expected to round halves away from zero and to stop at the limits of the stored
// type, never to wrap.
TEST(TuningWriter, ConvertsNumbersToTheStoredFormat) {
    Section s;
    s.gages = {{1, 0, NodeType_s32, {1.5, -1.5, 3e10}}, {2, 0, NodeType_f32, {0.1}}};
    s.domains = {{1, {1}}};
    // Gage 1 has three nodes and each shape has two elements, hence six values apiece; the
    // trailing zeros only fill the count.
    s.records = {{Blocks_DM,
                  {{1, Type_s16, 0, 1, {2}, {2.5, -2.5, 70000, -70000, 0.49, -0.49}},
                   {2, Type_u8, 0, 1, {2}, {-5, 300, 1.5, 254.5, 0, 0}},
                   {3, Type_u32_0, 0, 1, {2}, {-1, 4294967296.0, 4294967295.0, 7, 0, 0}},
                   {4, Type_s8, 0, 1, {2}, {-128.5, 127.5, -3.5, 3.5, 0, 0}}}}};
    CpfRecord cpf;
    cpf.sections = {s};
    const std::vector<char> blob = BuildContainer(cpf);
    Container shown;
    ASSERT_TRUE(ShowContainer(blob.data(), blob.size(), shown));
    const Section& back = std::get<CpfRecord>(shown.records[0]).sections[0];
    EXPECT_EQ(back.gages[0].nodes, (std::vector<double>{2, -2, 2147483647}));
    // 0.1 has no exact float, so the expected value takes the same step through float before it is
    // widened.
    EXPECT_EQ(back.gages[1].nodes, (std::vector<double>{static_cast<double>(0.1f)}));
    const std::vector<Param>& p = back.records[0].params;
    EXPECT_EQ(p[0].data, (std::vector<double>{3, -3, 32767, -32768, 0, 0}));
    EXPECT_EQ(p[1].data, (std::vector<double>{0, 255, 2, 255, 0, 0}));
    EXPECT_EQ(p[2].data, (std::vector<double>{0, 4294967295.0, 4294967295.0, 7, 0, 0}));
    // -128.5 would round to -129 and 127.5 to 128, both outside the signed byte, so they end at
    // -128 and 127.
    EXPECT_EQ(p[3].data, (std::vector<double>{-128, 127, -4, 4, 0, 0}));
}

// A failed build shows in two ways that must agree: no bytes and a message. Each section is built
// alone so that one failure cannot hide the other.
TEST(TuningWriter, ReportsFieldsThatCannotHoldTheDescription) {
    Section many_nodes;
    many_nodes.gages = {{1, 0, NodeType_f32, std::vector<double>(256, 1.0)}};
    Section wide_id;
    wide_id.domains = {{1, {200}}};
    for (const Section& s : {many_nodes, wide_id}) {
        CpfRecord cpf;
        cpf.sections = {s};
        std::string error;
        EXPECT_TRUE(BuildContainer(cpf, &error).empty());
        EXPECT_FALSE(error.empty());
    }
}

TEST(TuningWriter, ShowReportsWhatTheValidatorFinds) {
    Section s;
    s.gages = {{1, 0, NodeType_f32, {1.0}}};
    s.domains = {{1, {5}}};
    CpfRecord cpf;
    cpf.sections = {s};
    std::vector<char> blob = BuildContainer(cpf);
    // 32 is the 24-byte container header plus the 8-byte record header. Only this byte is changed,
    // so the rest of the blob stays as built.
    blob[32 + 16 + 33] = 0x7f;  // the gage table's offset, far past the body
    Container shown;
    std::string error;
    EXPECT_FALSE(ShowContainer(blob.data(), blob.size(), shown, &error));
    EXPECT_NE(error.find("gage table of 49 bytes"), std::string::npos) << error;

    const std::vector<char> empty = BuildContainer(Container{});
    ASSERT_EQ(empty.size(), 24u);
    // shown is reused after the refused read, so the check below also requires that no records
    // remain from it.
    EXPECT_TRUE(ShowContainer(empty.data(), empty.size(), shown));
    EXPECT_TRUE(shown.records.empty());
}

}  // namespace
