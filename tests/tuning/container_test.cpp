// SPDX-License-Identifier: Apache-2.0
#include "tuning/container.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tuning/writer.h"

namespace {

using namespace velmozel::tuning;

// A private copy of exactly the blob's size, so the sanitizer catches any read past its end.
struct Copy {
    // An empty blob still gets one byte of storage, but `size` stays 0, so the reader is told
    // there is nothing to read.
    explicit Copy(const std::vector<char>& blob)
        : bytes(new char[blob.size() + (blob.empty() ? 1 : 0)]), size(blob.size()) {
        std::copy(blob.begin(), blob.end(), bytes.get());
    }
    // The records found are pointers into `bytes`, not copies, so this object must outlive the use
    // of `cpffs`.
    bool Read(std::vector<CPFF*>& cpffs) { return ReadCpffContainer(bytes.get(), size, cpffs); }
    std::unique_ptr<char[]> bytes;
    size_t size;
};

// The smallest useful CPF record: one gage with one node, one domain and one parameter, so a
// single data value is enough.
CpfRecord SmallCpf(int value) {
    Section s;
    s.gages = {{1, 0, NodeType_f32, {1.0}}};
    s.domains = {{1, {1}}};
    s.records = {{Blocks_BNR, {{1, Type_s16, 0, 1, {1}, {static_cast<double>(value)}}}}};
    CpfRecord cpf;
    cpf.sections = {s};
    return cpf;
}

Ull2Record SmallUll2() {
    Ull2Record u;
    u.entries = {{1.0f, {{0, 0, 0, 0, 128, 128}}}};
    return u;
}

// The ULL2 record and the raw record between the two CPF records must be passed over without
// ending the search. Container order is checked through addresses, as the results point into the
// copy.
TEST(TuningContainer, ReadsEveryCpfRecordInContainerOrder) {
    Container c;
    c.records = {SmallUll2(), SmallCpf(1), RawRecord{42, 0, 0, {1, 2, 3}}, SmallCpf(2)};
    Copy copy(BuildContainer(c));
    std::vector<CPFF*> cpffs;
    ASSERT_TRUE(copy.Read(cpffs));
    ASSERT_EQ(cpffs.size(), 2u);
    EXPECT_LT(reinterpret_cast<char*>(cpffs[0]), reinterpret_cast<char*>(cpffs[1]));
    for (CPFF* cpff : cpffs) {
        EXPECT_GE(reinterpret_cast<char*>(cpff), copy.bytes.get());
        EXPECT_LT(reinterpret_cast<char*>(cpff), copy.bytes.get() + copy.size);
    }
}

// Having a CPF record somewhere is not enough: the second and third cases contain one and still
// fail.
TEST(TuningContainer, FailsUnlessTheLastRecordIsACpfRecord) {
    struct Case {
        const char* name;
        std::vector<Record> records;
        bool ok;
    };
    const Case cases[] = {
        {"cpf last", {SmallUll2(), SmallCpf(1)}, true},
        {"ull2 last", {SmallCpf(1), SmallUll2()}, false},
        {"other record last", {SmallCpf(1), RawRecord{7, 0, 0, {}}}, false},
        {"no cpf record", {SmallUll2()}, false},
        {"no record", {}, false},
    };
    for (const Case& c : cases) {
        Container container;
        container.records = c.records;
        Copy copy(BuildContainer(container));
        // Validation comes before reading because reading turns offsets into pointers inside the
        // same bytes. Both must give the same verdict.
        EXPECT_EQ(velmozel::ValidateContainer(copy.bytes.get(), copy.size).ok, c.ok) << c.name;
        std::vector<CPFF*> cpffs;
        EXPECT_EQ(copy.Read(cpffs), c.ok) << c.name;
    }
}

// The lengths lie on and next to 24 and 32. At 32 bytes the blob stops just where the first
// record's body would begin, so there is still nothing to load.
TEST(TuningContainer, ShortBlobsFailWithoutReadingPastTheirEnd) {
    std::vector<char> blob = BuildContainer(SmallCpf(1));
    for (size_t size : {0u, 1u, 23u, 24u, 25u, 31u, 32u}) {
        Copy copy(std::vector<char>(blob.begin(), blob.begin() + static_cast<long>(size)));
        std::vector<CPFF*> cpffs;
        EXPECT_FALSE(copy.Read(cpffs)) << size;
        EXPECT_TRUE(cpffs.empty()) << size;
    }
    std::vector<CPFF*> cpffs;
    // A null blob must fail even when the size claims 100 bytes.
    EXPECT_FALSE(ReadCpffContainer(nullptr, 100, cpffs));
}

TEST(TuningContainer, ReadsFilesWhole) {
    const std::vector<char> blob = BuildContainer(SmallCpf(3));
    const std::string path = ::testing::TempDir() + "velmozel_container_test.bin";
    {
        // The inner scope closes the stream, so the bytes are in the file before it is read back.
        std::ofstream out(path, std::ios::binary);
        out.write(blob.data(), static_cast<std::streamsize>(blob.size()));
    }
    std::vector<char> bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    EXPECT_EQ(bytes, blob);

    // A marker value shows that a failed read leaves the caller's vector as it was, for a missing
    // file and for an empty one.
    const std::vector<char> before = {'k'};
    bytes = before;
    EXPECT_FALSE(ReadFileBytes(path + ".missing", bytes));
    EXPECT_EQ(bytes, before);
    { std::ofstream empty(path, std::ios::binary | std::ios::trunc); }
    EXPECT_FALSE(ReadFileBytes(path, bytes));
    EXPECT_EQ(bytes, before);
    std::remove(path.c_str());
}

}  // namespace
