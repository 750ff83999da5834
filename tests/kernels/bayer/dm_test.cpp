// SPDX-License-Identifier: Apache-2.0
// Demosaic: byte 0 fixed at 1, seven tuned bytes with per-byte fall-back on the defaults.

#include "kernels/bayer/dm.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "tuning/writer.h"
#include "velmozel/records.h"

namespace {

std::array<uint8_t, 8> Bytes(const xo_css_m7_dm_kernel_config& r) {
    std::array<uint8_t, 8> b;
    std::memcpy(b.data(), &r, sizeof(r));
    return b;
}

TEST(DM, WithoutTuningTheRecordIsTheDefaultWithByteZeroOne) {
    Zel_Defaults defaults;
    xo_css_m7_dm_kernel_config def{};
    defaults.GetDm(&def);
    std::array<uint8_t, 8> expected = Bytes(def);
    expected[0] = 1;

    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    ASSERT_NE(pipe.last().dm, nullptr);
    EXPECT_EQ(Bytes(*pipe.last().dm), expected);
    engine.Run(RuntimeBuilder::Empty());
    ASSERT_NE(pipe.last().dm, nullptr);
    EXPECT_EQ(Bytes(*pipe.last().dm), expected);
}

TEST(DM, OwnResetOverwritesTheWholeRecord) {
    // The block's own reset on a record that holds something else in byte 0.
    Zel_Defaults defaults;
    xo_css_m7_dm_kernel_config record{};
    std::memset(&record, 0xEE, sizeof(record));
    zel_output out{};
    RuntimeBuilder b;
    VelmoZelDM dm(zel_parameters{}, b.Typical(), defaults, &record, &out);
    EXPECT_EQ(out.dm, &record);
    EXPECT_EQ(record.fixed_0, 1);
    xo_css_m7_dm_kernel_config def{};
    defaults.GetDm(&def);
    EXPECT_EQ(record.tuned_6, def.tuned_6);
}

TEST(DMTuning, EachTunedByteFallsBackOnItsOwnDefault) {
    using namespace velmozel::tuning;
    // Block 19 over analog gain (nodes 1 and 4). Parameter 1 is absent; parameter 5 lies in a domain whose
    // gage has no nodes (an invalid grid); parameter 6 has two values for one byte (missing too).
    Section s;
    s.gages = {{1, 0, NodeType_f32, {1.0, 4.0}}, {2, 0, NodeType_f32, {}}};
    s.domains = {{7, {1}}, {8, {2}}};
    s.records = {{Blocks_DM,
                  {{2, Type_s16, 0, 7, {1}, {20, 50}},
                   {3, Type_s16, 0, 7, {1}, {30, 30}},
                   {4, Type_s16, 0, 7, {1}, {40, 40}},
                   {5, Type_s16, 0, 8, {1}, {}},
                   {6, Type_s16, 0, 7, {2}, {1, 2, 3, 4}},
                   {0, Type_s16, 0, 7, {1}, {260, 260}}}}};
    CpfRecord cpf;
    cpf.sections = {s};
    cpf.use = {{0, 0}};
    const std::vector<char> blob = BuildContainer(cpf);
    const xo_binary_data tuning{blob.data(), static_cast<uint32_t>(blob.size())};

    Zel_Defaults defaults;
    xo_css_m7_dm_kernel_config def{};
    defaults.GetDm(&def);
    RecordingPipe pipe;
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, &tuning, b.Typical(), 0, 0);
    ASSERT_EQ(engine.Params().cpffs.size(), 1u);
    b.exposure.analog_gain = 2.5f;
    engine.Run(b.Typical());
    const xo_css_m7_dm_kernel_config& r = *pipe.last().dm;
    EXPECT_EQ(r.fixed_0, 1);
    EXPECT_EQ(r.tuned_0, 4);  // 260 keeps its low 8 bits
    EXPECT_EQ(r.tuned_1, def.tuned_1);
    EXPECT_EQ(r.tuned_2, 35);  // half way between 20 and 50
    EXPECT_EQ(r.tuned_3, 30);
    EXPECT_EQ(r.tuned_4, 40);
    EXPECT_EQ(r.tuned_5, def.tuned_5);
    EXPECT_EQ(r.tuned_6, def.tuned_6);
}

}  // namespace
