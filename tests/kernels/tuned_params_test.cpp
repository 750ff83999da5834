// SPDX-License-Identifier: Apache-2.0
// The table of tuned reads and the kernels agree: every row reaches its kernel's record, with the type and
// size the table gives.

#include "kernels/tuned_params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/velmozel_impl.h"
#include "support/cmc_builder.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "tuning/writer.h"

namespace {

using namespace velmozel::tuning;

std::vector<TunedParamSpec> Rows() {
    size_t count = 0;
    const TunedParamSpec* table = TunedParams(count);
    return std::vector<TunedParamSpec>(table, table + count);
}

bool ReadHere(const TunedParamSpec& row) {
    return VELMOZEL_VEK || row.pipes != TunedPipes::kVideoHdr;
}

// Every parameter of `block` that a kernel reads, each filling its destination with its own base value (so
// that knees and breakpoints of different parameters lie apart), except `changed`, which starts at
// `changed_value`. Within a parameter the values ascend by 100.
Section BlockTuning(Blocks block, const TunedParamSpec& changed, double changed_value) {
    Section s;
    s.gages = {{1, 6, NodeType_f32, {1.0, 8.0}}};
    s.domains = {{1, {1}}};
    Block b{block, {}};
    for (const TunedParamSpec& row : Rows()) {
        if (row.block != block) continue;
        bool seen = false;
        for (const Param& p : b.params) seen = seen || p.param_id == row.param_id;
        if (seen) continue;  // read by two kernels: one parameter, the first row's size
        const int32_t n = TunedDestinationElements(row);
        const double v = changed.param_id == row.param_id ? changed_value : 4 + row.param_id;
        Param p{row.param_id, row.type, 0, 1, {n}, {}};
        for (int node = 0; node < 2; ++node) {
            for (int32_t k = 0; k < n; ++k) p.data.push_back(v + 100 * k);  // breakpoints wide apart
        }
        b.params.push_back(p);
    }
    s.records = {b};
    return s;
}

struct Storage {
    std::vector<unsigned char> bytes;
};

Storage RunWith(const Section& s, TunedPipes pipes) {
    CpfRecord cpf;
    cpf.sections = {s};
    cpf.use = {{0, 0}};
    const std::vector<char> blob = BuildContainer(cpf);
    const xo_binary_data data{blob.data(), static_cast<uint32_t>(blob.size())};
    RecordingPipe pipe(pipes == TunedPipes::kB0 ? ISPPipe::pipe_ver_b0
                       : pipes == TunedPipes::kC0
                           ? ISPPipe::pipe_ver_c0
                           : (VELMOZEL_VEK ? ISPPipe::pipe_ver_c0_vhdr : ISPPipe::pipe_ver_c0));
    CmcBuilder cmc;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, cmc.WithSaturation(0, 1023, 1023, 1023, 1023), &data, b.Typical(), 0, 0);
    engine.Run(b.Typical());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&engine.Storage());
    return Storage{std::vector<unsigned char>(p, p + sizeof(ConfigStorage))};
}

TEST(TunedParams, EveryRowReachesItsKernelsRecord) {
    for (const TunedParamSpec& row : Rows()) {
        if (!ReadHere(row)) continue;
        SCOPED_TRACE(std::string(TunedReaderName(row.reader)) + " parameter " + std::to_string(row.param_id) +
                     " (" + row.field.name + ")");
        // Zero, a small value and values that saturate the stored type: a kernel's limits may merge two of
        // them, not all three, unless the kernel recomputes the field.
        const Storage zero = RunWith(BlockTuning(row.block, row, 0), row.pipes);
        const Storage seven = RunWith(BlockTuning(row.block, row, 7), row.pipes);
        const Storage large = RunWith(BlockTuning(row.block, row, 1e9), row.pipes);
        const bool changes = zero.bytes != seven.bytes || seven.bytes != large.bytes;
        EXPECT_EQ(changes, row.use != TunedUse::kRecomputed)
            << "changing only this parameter changes " << (changes ? "a record" : "no record");
    }
}

TEST(TunedParams, EveryRowIsFoundByItsReaderAndId) {
    size_t count = 0;
    const TunedParamSpec* table = TunedParams(count);
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(FindTunedParam(table[i].reader, table[i].param_id), &table[i]) << i;
        EXPECT_GT(TunedDestinationBytes(table[i]), 0u) << i;
    }
    EXPECT_EQ(FindTunedParam(TunedReader::kBnr, 3), nullptr);
    EXPECT_EQ(FindTunedParam(TunedReader::kYeeNr, 17), nullptr);
    EXPECT_STREQ(TunedBlockName(Blocks_CSC), "csc");
    EXPECT_EQ(TunedBlockName(99), nullptr);
}

}  // namespace
