// SPDX-License-Identifier: Apache-2.0
// The YUV-P2 group: one record with the Y tone-mapping curve, the Y down-sampling filter and the total
// colour correction, published for every pipe version.

#include "kernels/yuv/yuvp2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/records.h"

namespace {

void ExpectFixedParts(const xo_css_m7_yuvp2_kernel_config& cfg) {
    for (int i = 0; i < 256; ++i) ASSERT_EQ(cfg.ytm.entries[i], 32 * i) << "entry " << i;
    EXPECT_EQ(cfg.ytm.ytm_tail, 0u);
    const uint8_t yds[10] = {0, 1, 1, 0, 0, 1, 1, 0, 2, 0};
    EXPECT_EQ(0, std::memcmp(&cfg.yuvp2_yds, yds, sizeof(yds)));
}

class Yuv2Engine : public ::testing::TestWithParam<ISPPipe::pipe_ver> {};

TEST_P(Yuv2Engine, PublishesTheRecordAfterResetAndEveryFrame) {
    RecordingPipe pipe(GetParam());
    RuntimeBuilder b;
    VelmoZelImpl engine(&pipe, nullptr, nullptr, b.Typical(), 0, 0);
    xo_css_m7_yuvp2_kernel_config* const record = pipe.last().yuvp2;
    ASSERT_NE(record, nullptr);
    ExpectFixedParts(*record);
    EXPECT_EQ(record->tcc.blend_shift, 3);

    // A frame restores the fixed parts whatever the runtime record holds or the record held before.
    std::memset(record, 0x5a, sizeof(*record));
    OrlaZelRuntimeParams rt = RuntimeBuilder::Empty();
    rt.manual_hue = 100;
    rt.manual_saturation = -100;
    rt.effects = 0xffffffffu;
    engine.Run(rt);
    ASSERT_EQ(pipe.last().yuvp2, record);
    ExpectFixedParts(*record);

    std::memset(record, 0x5a, sizeof(*record));
    engine.Reset(b.Typical());
    ASSERT_EQ(pipe.last().yuvp2, record);
    ExpectFixedParts(*record);
    EXPECT_EQ(record->tcc.blend_weight_0, 8);
}

INSTANTIATE_TEST_SUITE_P(PipeVersions, Yuv2Engine,
                         ::testing::Values(ISPPipe::pipe_ver_b0, ISPPipe::pipe_ver_c0,
                                           ISPPipe::pipe_ver_c0_vhdr));

}  // namespace
