// SPDX-License-Identifier: Apache-2.0
#include "tuning/validator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/loaded_tuning.h"
#include "tuning/writer.h"

namespace {

using namespace velmozel::tuning;
using velmozel::ValidateContainer;
using velmozel::ValidationResult;
using velmozel::testing::LoadedTuning;

// Copies the bytes out because the offsets used here, such as section + 33, are not aligned for T.
// There is no bounds check: at + sizeof(T) must lie within the vector.
template <class T>
T Peek(const std::vector<char>& b, size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof(T));
    return v;
}
// T decides how many bytes are overwritten. Callers spell it out for literals, since a plain 0
// would be deduced as int and change only half of a 64-bit offset.
template <class T>
void Poke(std::vector<char>& b, size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof(T));
}

// Gages 1 (3 f32 nodes) and 2 (2 s32 nodes); domains 10 {1} and 11 {1, 2}; block 17 with parameter 1 over
// domain 10 (2 elements per node) and parameter 2 over domain 11 (shape {2, 1}), whose data ends the body.
Section BaseSection() {
    Section s;
    s.gages = {{1, 0, NodeType_f32, {1.0, 2.0, 4.0}}, {2, 1, NodeType_s32, {10, 20}}};
    s.domains = {{10, {1}}, {11, {1, 2}}};
    // The data lengths follow from the grids: parameter 1 has 2 elements x 3 nodes = 6 values,
    // parameter 2 has 2 x 1 elements x (3 x 2) nodes = 12. Parameter 2 must stay last, because
    // several cases rely on there being no bytes behind its data.
    s.records = {{Blocks_BNR,
                  {{1, Type_s16, 0, 10, {2}, {1, 2, 3, 4, 5, 6}},
                   {2, Type_u8, 0, 11, {2, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}}}};
    s.tables = {{0, 5}};
    return s;
}

// One record with one section is what Layout assumes, so its offsets hold only for blobs made this
// way.
std::vector<char> Build(const Section& s) {
    CpfRecord cpf;
    cpf.sections = {s};
    return BuildContainer(cpf);
}

// Container offsets of the fields of a blob built from one CPF record with one section.
struct Layout {
    explicit Layout(const std::vector<char>& b) {
        // The stored record_size counts its own 8-byte header. That header follows the 24-byte
        // container header, which is why the body starts at 32.
        body_size = static_cast<size_t>(Peek<int32_t>(b, 24)) - 8;
        // Offsets in the blob are relative to the record body, so body is added to each. The order
        // matters: the tables are found through the section, and the parameters through the record
        // table. The blob must still be unmodified here, or a changed offset would lead the reads
        // astray.
        section = body + Peek<uint64_t>(b, body);
        gages = body + Peek<uint64_t>(b, section + 33);
        domains = body + Peek<uint64_t>(b, section + 45);
        records = body + Peek<uint64_t>(b, section + 57);
        tables = body + Peek<uint64_t>(b, section + 69);
        params = body + Peek<uint64_t>(b, records + 8);
    }
    // A gage entry is 49 bytes and a parameter entry 60, without padding, so most entries start
    // unaligned. The index is the position in the table, not the id: gage(1) is the gage with id
    // 2.
    size_t gage(int i) const { return gages + 49 * i; }
    size_t param(int i) const { return params + 60 * i; }
    // The default initializers run before the constructor body, so body is already 32 when the
    // offsets are computed from it.
    size_t body = 32;
    size_t body_size = 0;
    size_t section = 0, gages = 0, domains = 0, records = 0, tables = 0, params = 0;
};

TEST(TuningValidator, AcceptsTheWriterFixtureAndItsHarmlessVariants) {
    const std::vector<char> base = Build(BaseSection());
    // The unmodified fixture has to pass first; otherwise the variants would say nothing about the
    // one field each group changes.
    EXPECT_TRUE(ValidateContainer(base.data(), base.size()).ok)
        << ValidateContainer(base.data(), base.size()).ToString();

    const Layout at(base);
    // The common rule is that bytes which evaluation would not read need not make sense. Such a
    // blob loads, and only the parameter or grid concerned is unusable.
    const std::vector<std::function<void(std::vector<char>&)>> variants = {
        // one section for both frame uses
        [&](std::vector<char>& b) { Poke(b, at.body + 8, Peek<uint64_t>(b, at.body)); },
        // a parameter without shape or data is unusable, not unsafe
        [&](std::vector<char>& b) { Poke<uint64_t>(b, at.param(0) + 40, 0); },
        [&](std::vector<char>& b) { Poke<uint64_t>(b, at.param(1) + 52, 0); },
        // an unknown interpolation type or node type is judged when the grid is used
        [&](std::vector<char>& b) { Poke<int32_t>(b, at.gage(0) + 41, 5); },
        [&](std::vector<char>& b) { Poke<int32_t>(b, at.gage(1) + 8, 9); },
        // ... so over a grid of an unknown interpolation a parameter's data is never read, however short
        [&](std::vector<char>& b) {
            // The data offset leaves a single byte where 12 are needed. It passes only because the
            // first line makes the grid unusable; with a usable grid the same offset would be a
            // finding.
            Poke<int32_t>(b, at.gage(1) + 41, 5);
            Poke<uint64_t>(b, at.param(1) + 52, at.body_size - 1);
        },
        // a parameter naming no domain is evaluated over the first one (3 nodes): its data is long enough
        [&](std::vector<char>& b) { Poke<int32_t>(b, at.param(0) + 12, 99); },
        // a gage without nodes makes its grids invalid
        [&](std::vector<char>& b) { Poke<uint8_t>(b, at.gage(1) + 28, 0); },
        // a negative count is a table without entries
        [&](std::vector<char>& b) { Poke<int32_t>(b, at.section + 29, -1); },
        [&](std::vector<char>& b) { Poke<int32_t>(b, at.records + 4, -5); },
        // a shape_rank below 1 means one element per node and never reads the shape
        [&](std::vector<char>& b) { Poke<int32_t>(b, at.param(0) + 36, -1); },
        [&](std::vector<char>& b) {
            // Unlike the variant before it, this one also clears the shape offset, so rank 0 has
            // to work without a shape at all.
            Poke<int32_t>(b, at.param(0) + 36, 0);
            Poke<uint64_t>(b, at.param(0) + 40, 0);
        },
        // a domain naming a missing gage, or more than 3, is invalid: its parameters' data is never read
        [&](std::vector<char>& b) {
            // A domain entry is 13 bytes, with the gage count at 4 and the offset of the id list
            // at 5. So domains + 13 is the second domain, and byte 1 of its list, gage id 2,
            // becomes 9, which no gage has.
            Poke<int8_t>(b, at.body + Peek<uint64_t>(b, at.domains + 13 + 5) + 1, 9);
        },
        [&](std::vector<char>& b) { Poke<uint8_t>(b, at.domains + 13 + 4, 4); },
    };
    for (size_t i = 0; i < variants.size(); ++i) {
        // A fresh copy for each variant keeps the changes from adding up.
        std::vector<char> b = base;
        variants[i](b);
        const ValidationResult r = ValidateContainer(b.data(), b.size());
        EXPECT_TRUE(r.ok) << "variant " << i << ": " << r.ToString();
        // Loading must agree with the validator, so an accepted blob is also one that the engine's
        // read takes.
        LoadedTuning loaded(b);
        EXPECT_TRUE(loaded.ok()) << "variant " << i;
    }
}

TEST(TuningValidator, RejectsMalformedBlobsWholeWithoutReadingOutside) {
    const std::vector<char> base = Build(BaseSection());
    const Layout at(base);
    const uint64_t end = at.body_size;

    Section four_gages = BaseSection();
    // Four ids already make the domain invalid, and the case below raises the count to 255. The
    // list must still fit in the body although the grid cannot be used.
    four_gages.domains[1].gage_ids = {1, 2, 1, 2};
    Section short_data = BaseSection();
    // Eleven values remain where 2 elements x 6 nodes need 12. As this data ends the body, the
    // missing byte lies outside the record.
    short_data.records[0].params[1].data.pop_back();
    Container tiny_cpf;
    // Ten bytes cannot hold the two 8-byte section offsets at the start of a body.
    tiny_cpf.records = {RawRecord{513, 0, 0, std::vector<char>(10, 0)}};

    // The blob is copied before mutate changes it, so a case can start from the shared base or
    // from a container built wrong in the first place.
    struct Case {
        const char* name;
        std::vector<char> blob;
        std::function<void(std::vector<char>&)> mutate;
        std::string what;  // expected in the finding
    };
    // For blobs that are malformed as built and need no further change.
    auto keep = [](std::vector<char>&) {};
    // Sizes in the expected texts can be worked out: 2 gages x 49 = 98 bytes, 3 nodes x 4 = 12,
    // 255 nodes x 4 = 1020, and a section is 77 bytes because its last offset sits at 69. The
    // wrapping section offset is 2^64 - 9; adding 77 in 64 bits would give 68, which looks in
    // range, so the check must not rely on that sum.
    const Case cases[] = {
        {"truncated container header", base, [](std::vector<char>& b) { b.resize(20); }, "24-byte header"},
        {"truncated record header", base, [](std::vector<char>& b) { b.resize(27); },
         "truncated record header"},
        {"record_size 0", base, [](std::vector<char>& b) { Poke<int32_t>(b, 24, 0); },
         "record_size 0 is below 8"},
        {"negative record_size", base, [](std::vector<char>& b) { Poke<int32_t>(b, 24, -16); }, "is below 8"},
        {"record_size past the end", base,
         [](std::vector<char>& b) { Poke<int32_t>(b, 24, static_cast<int32_t>(b.size())); },
         "reaches past the end of the container"},
        {"cpf body under 16 bytes", BuildContainer(tiny_cpf), keep, "needs at least 16"},
        {"section past the end", base, [&](std::vector<char>& b) { Poke<uint64_t>(b, at.body, end - 10); },
         "the section of 77 bytes"},
        {"section offset that wraps", base,
         [&](std::vector<char>& b) { Poke<uint64_t>(b, at.body + 8, ~uint64_t{0} - 8); },
         "the section of 77 bytes"},
        {"huge domain count", base,
         [&](std::vector<char>& b) { Poke<int32_t>(b, at.section + 41, 0x7fffffff); }, "domain table of"},
        {"huge record count", base,
         [&](std::vector<char>& b) { Poke<int32_t>(b, at.section + 53, 0x10000000); }, "record table of"},
        {"gage table past the end", base,
         [&](std::vector<char>& b) { Poke<uint64_t>(b, at.section + 33, end); }, "gage table of 98 bytes"},
        {"record table without offset", base,
         [&](std::vector<char>& b) { Poke<uint64_t>(b, at.section + 57, 0); },
         "1 record entries but no table"},
        {"node array past the end", base,
         [&](std::vector<char>& b) { Poke<uint64_t>(b, at.gage(0) + 33, end - 4); },
         "node table of 12 bytes"},
        {"node count beyond the array", base,
         [&](std::vector<char>& b) { Poke<uint8_t>(b, at.gage(1) + 28, 255); }, "node table of 1020 bytes"},
        {"unread offset past the end", base,
         [&](std::vector<char>& b) { Poke<uint64_t>(b, at.gage(0) + 12, end + 1); }, "the offset at 12"},
        {"gage-id list past the end", Build(four_gages),
         [&](std::vector<char>& b) { Poke<uint8_t>(b, at.domains + 13 + 4, 255); },
         "gage-id table of 255 bytes"},
        {"node data too short", Build(short_data), keep, "node data (2 elements x 6 nodes x 1 bytes)"},
        {"unread shape offset past the end", base,
         [&](std::vector<char>& b) {
             // A negative rank means that the shape is not read, yet its offset must still lie
             // within the body. An unread field may be meaningless, but it may not point outside.
             Poke<int32_t>(b, at.param(0) + 36, -1);
             Poke<uint64_t>(b, at.param(0) + 40, end + 1);
         },
         "shape offset"},
        {"shape past the end", base,
         [&](std::vector<char>& b) { Poke<int32_t>(b, at.param(0) + 36, 100000); },
         "shape table of 400000 bytes"},
        {"huge element count", base,
         [&](std::vector<char>& b) {
             // The two dimensions multiply to about 4.6e18, and times 6 nodes that passes 2^64.
             // The size has to be caught as too large before a wrapped product can look small.
             const size_t shape = at.body + Peek<uint64_t>(b, at.param(1) + 40);
             Poke<int32_t>(b, shape, 0x7fffffff);
             Poke<int32_t>(b, shape + 4, 0x7fffffff);
         },
         "node data"},
        {"domain table entry offset past the end", base,
         [&](std::vector<char>& b) { Poke<uint64_t>(b, at.tables + 8, end + 100); }, "the offset at 8"},
        {"domain table over the record table", base,
         [&](std::vector<char>& b) { Poke<uint64_t>(b, at.section + 69, at.records - at.body); }, "overlaps"},
        {"shape inside a parameter table", base,
         [&](std::vector<char>& b) { Poke<uint64_t>(b, at.param(0) + 40, at.params - at.body); },
         "overlaps section 0, record 0 (block 17) parameter table"},
        {"gage ids inside the section header", base,
         [&](std::vector<char>& b) { Poke<uint64_t>(b, at.domains + 5, at.section - at.body + 29); },
         "overlaps section 0 (body offset 16, 77 bytes)"},
        {"sections overlapping in part", base,
         [&](std::vector<char>& b) { Poke<uint64_t>(b, at.body + 8, Peek<uint64_t>(b, at.body) + 1); }, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> b = c.blob;
        c.mutate(b);
        const ValidationResult r = ValidateContainer(b.data(), b.size());
        EXPECT_FALSE(r.ok) << c.name;
        // An empty expected text is found in any finding, so such a case checks the rejection but
        // not its wording.
        EXPECT_NE(r.what.find(c.what), std::string::npos) << c.name << ": " << r.ToString();
        // The reported offset must name a byte of the blob; the lower limit of 1 lets offset 0
        // pass for an empty one.
        EXPECT_LT(r.offset, std::max<size_t>(b.size(), 1)) << c.name;
        // The engine's read rejects the whole blob: nothing relocated, nothing to evaluate.
        LoadedTuning loaded(b);
        EXPECT_FALSE(loaded.ok()) << c.name;
        EXPECT_TRUE(loaded.cpffs().empty()) << c.name;
    }
}

TEST(TuningValidator, SaysWhereTheFaultIs) {
    std::vector<char> blob = Build(BaseSection());
    const Layout at(blob);
    const size_t domain = at.domains + 13;           // the second domain, id 11
    // The list would start exactly at the end, so even its first byte is outside; an offset equal
    // to the body size is no room for two ids.
    Poke<uint64_t>(blob, domain + 5, at.body_size);  // its gage-id list starts at the end of the body
    const ValidationResult r = ValidateContainer(blob.data(), blob.size());
    ASSERT_FALSE(r.ok);
    // The finding points at the field that holds the bad offset, not at the place it leads to, so
    // the byte to correct can be looked up directly.
    EXPECT_EQ(r.offset, domain + 5);
    EXPECT_EQ(r.record, 0);
    EXPECT_EQ(r.section, 0);
    // The fault is in a domain, which belongs to no block, so block keeps the value -1.
    EXPECT_EQ(r.block, -1);
    EXPECT_EQ(r.where, "section 0, domain 1 (id 11)");
    EXPECT_EQ(r.ToString(),
              "byte " + std::to_string(domain + 5) +
                  ", record 0, section 0, domain 1 (id 11): gage-id table of 2 bytes at body offset " +
                  std::to_string(at.body_size) + " reaches past the end of the record body (" +
                  std::to_string(at.body_size) + " bytes)");

    std::vector<char> bad_param = Build(BaseSection());
    // The layout is read before the change is written. A shape_rank of 1000 asks for 4000 bytes of
    // shape, more than this small body has.
    Poke<int32_t>(bad_param, Layout(bad_param).param(1) + 36, 1000);
    const ValidationResult p = ValidateContainer(bad_param.data(), bad_param.size());
    EXPECT_EQ(p.where, "section 0, record 0 (block 17), parameter 1 (id 2)");
    EXPECT_EQ(p.block, 17);
    // This is the parameter's id, while the text in where also gives its position: parameter 1 has
    // id 2.
    EXPECT_EQ(p.param, 2);

    // A record checked alone reports offsets in its body.
    const ValidationResult alone = velmozel::ValidateCpfRecord(blob.data() + 32, blob.size() - 32);
    // Without the 24-byte container header and the 8-byte record header the same field lies 32
    // bytes earlier, and with no container to count records in, the record index is -1.
    EXPECT_EQ(alone.offset, domain + 5 - 32);
    EXPECT_EQ(alone.record, -1);
}

}  // namespace
