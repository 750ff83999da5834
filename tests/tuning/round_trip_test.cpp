// SPDX-License-Identifier: Apache-2.0
// Tuning written by the writer, read the way the engine reads it, and evaluated through the block base.

#include <gtest/gtest.h>

#include <cstdint>

#include "interp/velmozel_block.h"
#include "support/loaded_tuning.h"
#include "tuning/writer.h"

namespace {

using namespace velmozel::tuning;
using velmozel::testing::EmptyRuntime;
using velmozel::testing::LoadedTuning;

TEST(TuningRoundTrip, TwoAxisParameterEvaluatesAtTheFramesGages) {
    // Outer axis: total gain (f32 nodes); inner axis: colour temperature (s32 nodes, nearest neighbour).
    Section s;
    s.gages = {{3, 6, NodeType_f32, {1.0, 2.0, 8.0}},
               {4, 1, NodeType_s32, {3000, 5000}, INTERPOLATION_NEAREST}};
    s.domains = {{20, {3, 4}}};
    // Two elements per node; node (i, j) = {100 i + j, -(100 i + j)}.
    std::vector<double> data;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 2; ++j) {
            data.push_back(100 * i + j);
            data.push_back(-(100 * i + j));
        }
    }
    s.records = {{Blocks_TNR3, {{6, Type_s16, 0, 20, {2}, data}}}};
    Ull2Record ull2;
    ull2.entries = {{1.0f, {{0, 0, 0, 0, 128, 128}}}};
    Container c;
    c.records = {ull2, CpfRecord{{s}, {{0, 0}}}};
    LoadedTuning tuning(c);
    ASSERT_TRUE(tuning.ok());
    EXPECT_EQ(tuning.domain_count(0, 0), 1);

    struct Case {
        float analog, digital;
        uint32_t kelvin;
        int16_t first, second;
    };
    // Gain 4 lies a third of the way from node 2 to node 8; colour temperature 4000 is a tie and takes 3000.
    const Case cases[] = {
        {1.0f, 1.0f, 3000, 0, 0},      {1.0f, 1.5f, 3000, 50, -49},   {2.0f, 2.0f, 3999, 133, -132},
        {2.0f, 2.0f, 4000, 133, -132}, {2.0f, 2.0f, 4001, 134, -133}, {4.0f, 4.0f, 9000, 201, -200},
        {0.5f, 1.0f, 1000, 0, 0},      {1.0f, 5.0f, 5000, 151, -150},
    };
    for (const Case& k : cases) {
        exposure_params exposure{};
        exposure.analog_gain = k.analog;
        exposure.digital_gain = k.digital;
        xo_ume_awb_results awb{};
        awb.color_temperature = k.kelvin;
        OrlaZelRuntimeParams rt = EmptyRuntime();
        rt.exposure = &exposure;
        rt.awb_results = &awb;
        for (xo_ume_frame_use use : {xo_ume_frame_use_preview, xo_ume_frame_use_still}) {
            rt.frame_use = use;
            int16_t out[2] = {};
            ASSERT_TRUE(VelmoZelBlock::CalcTunedParam(Blocks_TNR3, tuning.cpffs(), tuning.machines(), 6, rt,
                                                      VelmoZelBlock::CalcFrameUseInd(use), Type_s16_6, out,
                                                      2));
            EXPECT_EQ(out[0], k.first) << k.analog * k.digital << ", " << k.kelvin;
            EXPECT_EQ(out[1], k.second) << k.analog * k.digital << ", " << k.kelvin;
        }
    }
}

}  // namespace
