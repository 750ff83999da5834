// SPDX-License-Identifier: Apache-2.0
#include "tuning/cpf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "interp/velmozel_block.h"
#include "support/loaded_tuning.h"
#include "tuning/container.h"
#include "tuning/writer.h"

namespace {

using namespace velmozel::tuning;

// Checks that loading a tuning blob turns its stored offsets into pointers, in place and counted
// from the record body. Peek and Poke work on the raw blob by byte position and go through memcpy,
// because many fields are not aligned. The first test notes the offsets before loading and
// compares them with the loaded pointers. Later tests load a section shared by two frame uses,
// relocate single entries, and load on two threads, using interpolated values to show that the
// pointers lead to the right data.
template <class T>
T Peek(const char* b, size_t at) {
    T v;
    std::memcpy(&v, b + at, sizeof(T));
    return v;
}
// Overwrites sizeof(T) bytes in place; the caller makes sure that they lie inside the blob, since
// nothing is checked here.
template <class T>
void Poke(std::vector<char>& b, size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof(T));
}

constexpr size_t kBody = 32;  // the body of the first record of a container

// One parameter, id 4 of Blocks_DM, whose value is `lo` at node 1 and `hi` at node 3. A gain of 2
// lies halfway between them, so 10 and 30 interpolate to 20.
Section OneParamSection(double lo, double hi) {
    Section s;
    s.gages = {{1, 0, NodeType_f32, {1.0, 3.0}}};
    s.domains = {{7, {1}}};
    s.records = {{Blocks_DM, {{4, Type_s16, 0, 7, {1}, {lo, hi}}}}};
    s.tables = {{0, 5}};
    return s;
}

// Loads a private copy, so the caller's blob keeps its offsets for comparison. The entries of
// `cpffs` point into `bytes` and are valid only while this object lives.
struct Read {
    explicit Read(const std::vector<char>& blob) : bytes(new char[blob.size()]) {
        std::memcpy(bytes.get(), blob.data(), blob.size());
        ok = ReadCpffContainer(bytes.get(), blob.size(), cpffs);
    }
    char* body() const { return bytes.get() + kBody; }
    std::unique_ptr<char[]> bytes;
    std::vector<CPFF*> cpffs;
    bool ok = false;
};

TEST(CpfRelocation, OffsetsBecomePointersFromTheRecordBody) {
    CpfRecord cpf;
    cpf.sections = {OneParamSection(10, 30)};
    cpf.use = {{0, -1}};
    std::vector<char> blob = BuildContainer(cpf);
    // Offsets that are relocated but never read: give two of them a value.
    const char* b = blob.data() + kBody;
    // The offsets form a chain: the body starts with the section's offset, the section holds those
    // of its lists, and list entries hold those of their arrays. All of them count from the body,
    // not from the structure that holds them.
    const uint64_t isp = Peek<uint64_t>(b, 0);
    const uint64_t gages = Peek<uint64_t>(b, isp + 33);
    const uint64_t tables = Peek<uint64_t>(b, isp + 69);
    // Byte 12 of the gage entry is its `ref_12` field. The value 16 should come back as body + 16;
    // only the address is compared.
    Poke<uint64_t>(blob, kBody + gages + 12, 16);
    Poke<uint64_t>(blob, kBody + tables + 8, 24);
    b = blob.data() + kBody;
    const uint64_t domains = Peek<uint64_t>(b, isp + 45);
    const uint64_t records = Peek<uint64_t>(b, isp + 57);
    const uint64_t params = Peek<uint64_t>(b, records + 8);
    const uint64_t nodes = Peek<uint64_t>(b, gages + 33);
    const uint64_t ids = Peek<uint64_t>(b, domains + 5);
    const uint64_t shape = Peek<uint64_t>(b, params + 40);
    const uint64_t data = Peek<uint64_t>(b, params + 52);

    Read read(blob);
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.cpffs.size(), 1u);
    char* body = read.body();
    const CPFF& cpff = *read.cpffs[0];
    EXPECT_EQ(reinterpret_cast<const char*>(&cpff), body);
    EXPECT_EQ(reinterpret_cast<const char*>(cpff.isp[0].get()), body + isp);
    // A frame use given as -1 has no section, and its pointer must be null.
    EXPECT_EQ(cpff.isp[1].get(), nullptr);
    const ISP& section = *cpff.isp[0].get();
    EXPECT_EQ(reinterpret_cast<const char*>(section.gages.get()), body + gages);
    EXPECT_EQ(reinterpret_cast<const char*>(section.gages[0].nodes.get()), body + nodes);
    EXPECT_EQ(section.gages[0].ref_12.get(), body + 16);
    // An offset of zero means absent, so it must become null rather than a pointer to the body
    // itself.
    EXPECT_EQ(section.gages[0].ref_20.get(), nullptr);
    EXPECT_EQ(reinterpret_cast<const char*>(section.domains[0].gage_ids.get()), body + ids);
    const RecordParam& param = section.records[0].params[0];
    EXPECT_EQ(reinterpret_cast<const char*>(&param), body + params);
    EXPECT_EQ(reinterpret_cast<const char*>(param.shape.get()), body + shape);
    EXPECT_EQ(reinterpret_cast<const char*>(param.data.get()), body + data);
    EXPECT_EQ(param.ref_16.get(), nullptr);
    EXPECT_EQ(int32_t{section.tables[0].cleared}, 0);  // a copy: the field is unaligned
    EXPECT_EQ(section.tables[0].ref.get(), body + 24);
}

// Both uses name section 0, so the loader meets the same section twice. Relocating it again would
// treat finished pointers as offsets and add the base a second time.
TEST(CpfRelocation, ASectionSharedByBothFrameUsesIsRelocatedOnce) {
    CpfRecord cpf;
    cpf.sections = {OneParamSection(10, 30)};
    cpf.use = {{0, 0}};
    const std::vector<char> blob = BuildContainer(cpf);
    // Taken from the blob before loading, while these fields still hold offsets.
    const uint64_t isp = Peek<uint64_t>(blob.data() + kBody, 0);
    const uint64_t gages = Peek<uint64_t>(blob.data() + kBody, isp + 33);

    velmozel::testing::LoadedTuning tuning(blob);
    ASSERT_TRUE(tuning.ok());
    const CPFF& cpff = *tuning.cpffs()[0];
    EXPECT_EQ(cpff.isp[0].get(), cpff.isp[1].get());
    const char* body = reinterpret_cast<const char*>(&cpff);
    EXPECT_EQ(reinterpret_cast<const char*>(cpff.isp[0]->gages.get()), body + gages);

    exposure_params exposure{};
    exposure.analog_gain = 2.0f;
    OrlaZelRuntimeParams rt = velmozel::testing::EmptyRuntime();
    rt.exposure = &exposure;
    for (int use : {0, 1}) {
        // Starts at 0, so a call that reports success without writing a result fails the
        // comparison with 20.
        int16_t out = 0;
        ASSERT_TRUE(VelmoZelBlock::CalcTunedParam(Blocks_DM, tuning.cpffs(), tuning.machines(), 4, rt, use,
                                                  Type_s16_6, &out, 1));
        EXPECT_EQ(out, 20) << use;
    }
}

TEST(CpfRelocation, ParamsInDomainAndGetPtr) {
    char buffer[32];
    // Exercises a single entry without a container: 8 becomes buffer + 8 and zero becomes null.
    // GET_PTR, by contrast, is checked only as base plus offset.
    ParamsInDomain entry{};
    entry.ref.value = 8;
    entry.Relocate(buffer);
    EXPECT_EQ(entry.ref.get(), buffer + 8);
    ParamsInDomain absent{};
    absent.Relocate(buffer);
    EXPECT_EQ(absent.ref.get(), nullptr);
    EXPECT_EQ(GET_PTR(buffer, 5), buffer + 5);
}

// The relocation base is passed down, not kept process-wide: engines may read their tuning at the same time.
TEST(CpfRelocation, BlobsAreReadOnSeveralThreadsAtOnce) {
    // The threads only count failures; the one assertion runs on the main thread after both have
    // been joined.
    std::atomic<int> wrong{0};
    auto work = [&wrong](int salt) {
        exposure_params exposure{};
        exposure.analog_gain = 2.0f;
        OrlaZelRuntimeParams rt = velmozel::testing::EmptyRuntime();
        rt.exposure = &exposure;
        for (int i = 0; i < 300; ++i) {
            CpfRecord cpf;
            // The expected result is the midpoint: salt 1000 and i = 7 give 1007 and 1107, so
            // 1057. The two threads expect 1050 to 1349 and 2050 to 2349, which never overlap, so
            // data taken from the other thread's blob would show up.
            cpf.sections = {OneParamSection(salt + i, salt + i + 100)};
            cpf.use = {{0, 0}};
            velmozel::testing::LoadedTuning tuning(cpf);
            int16_t out = 0;
            if (!tuning.ok() ||
                !VelmoZelBlock::CalcTunedParam(Blocks_DM, tuning.cpffs(), tuning.machines(), 4, rt, 0,
                                               Type_s16_6, &out, 1) ||
                out != salt + i + 50) {
                ++wrong;
            }
        }
    };
    std::thread first(work, 1000);
    std::thread second(work, 2000);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
