// SPDX-License-Identifier: Apache-2.0
// The engine reads its tuning blob once: a private copy, one machine array per record and frame use.

#include <gtest/gtest.h>

#include <vector>

#include "engine/velmozel_impl.h"
#include "support/runtime_builder.h"
#include "tuning/writer.h"

namespace {

using namespace velmozel::tuning;

CpfRecord OneDomainRecord(int domains) {
    Section s;
    s.gages = {{1, 6, NodeType_f32, {1.0, 8.0}}};
    for (int d = 0; d < domains; ++d) s.domains.push_back({10 + d, {1}});
    s.records = {{Blocks_BNR, {{3, Type_s16, 0, 10, {1}, {10, 20}}}}};
    CpfRecord cpf;
    cpf.sections = {s};
    cpf.use = {{0, 0}};  // one section for both frame uses
    return cpf;
}

TEST(EngineTuning, BuildsOneMachineRowPerTuningRecord) {
    Container c;
    c.records = {OneDomainRecord(1), OneDomainRecord(3)};
    std::vector<char> blob = BuildContainer(c);
    ASSERT_FALSE(blob.empty());
    xo_binary_data data{blob.data(), static_cast<uint32_t>(blob.size())};

    RuntimeBuilder b;
    VelmoZelImpl engine(nullptr, nullptr, &data, b.Typical(), 0, 0);
    const zel_parameters& p = engine.Params();
    ASSERT_EQ(p.cpffs.size(), 2u);
    ASSERT_EQ(p.machines.cells.size(), 4u);
    EXPECT_EQ(p.machines.count, 4);
    for (InterpMachine* m : p.machines.cells) EXPECT_NE(m, nullptr);
    EXPECT_EQ(p.domain_counts.cells[0], 1);
    EXPECT_EQ(p.domain_counts.cells[1], 1);
    EXPECT_EQ(p.domain_counts.cells[2], 3);
    EXPECT_EQ(p.domain_counts.cells[3], 3);
    // The ten initial count cells are kept; the array grows only past them.
    EXPECT_EQ(p.domain_counts.cells.size(), 10u);
    EXPECT_EQ(p.domain_counts.count, 4);

    // The engine keeps its own copy: the caller's blob may go away.
    std::fill(blob.begin(), blob.end(), 0);
    engine.Run(b.Typical());
}

TEST(EngineTuning, UnreadableBlobsLeaveTheEngineOnDefaults) {
    Container ull2_last;
    ull2_last.records = {OneDomainRecord(1), Ull2Record{}};
    std::vector<char> good = BuildContainer(OneDomainRecord(1));
    std::vector<char> truncated(good.begin(), good.end() - 7);
    std::vector<char> header_only(good.begin(), good.begin() + 24);

    const std::vector<std::vector<char>> blobs = {BuildContainer(ull2_last), truncated, header_only};
    for (const std::vector<char>& blob : blobs) {
        xo_binary_data data{blob.data(), static_cast<uint32_t>(blob.size())};
        RuntimeBuilder b;
        VelmoZelImpl engine(nullptr, nullptr, &data, b.Typical(), 0, 0);
        EXPECT_TRUE(engine.Params().cpffs.empty());
        EXPECT_EQ(engine.Params().machines.cells.size(), 2u);
        engine.Run(b.Typical());
    }
}

// Clearing the outputs keeps the tuning copy, which the records read from it point into, and a second read
// replaces the copy: under the leak checker, an engine that lost its copy fails here.
TEST(EngineTuning, ClearingTheOutputsAndReadingAgainKeepOneTuningCopy) {
    std::vector<char> blob = BuildContainer(OneDomainRecord(2));
    xo_binary_data data{blob.data(), static_cast<uint32_t>(blob.size())};
    RuntimeBuilder b;
    VelmoZelImpl engine(nullptr, nullptr, &data, b.Typical(), 0, 0);
    engine.InitOutputStruct();
    ASSERT_EQ(engine.Params().cpffs.size(), 1u);
    engine.Run(b.Typical());  // reads the tuning through the records in the copy
    EXPECT_TRUE(engine.ReadCpffFromUmeb(&data));
    engine.InitOutputStruct();
    EXPECT_TRUE(engine.ReadCpffFromUmeb(&data));
    EXPECT_EQ(engine.Params().cpffs.size(), 1u);
}

}  // namespace
