// SPDX-License-Identifier: Apache-2.0
// The YUV-P1 groups through the engine: which one the pipe version selects, and the Y down-sampling part in
// both modes.

#include <gtest/gtest.h>

#include <cstring>

#include "defaults/zel_defaults.h"
#include "engine/velmozel_impl.h"
#include "kernels/yuv/yds.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"

namespace {

// Checks which YUV-P1 group an engine fills in for a given pipe version, then drives the Y
// down-sampling block directly on records of its own. The engine tests read the result either from
// the outputs a recording pipe kept or, with no pipe, from the engine itself. Both routes compare
// against the ten default bytes here, so a changed default has to be changed in this table too.
const uint8_t kYdsDefault[10] = {0, 1, 1, 0, 0, 1, 1, 0, 2, 0};

TEST(YUVP1Groups, PipeVersionSelectsOneGroup) {
    struct Case {
        int version;
        bool c0;
    };
    // Only 1 and 2 give the C0 group; 3 and -1 fall to B0 just as 0 does.
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pipe version " << c.version);
        RecordingPipe pipe(static_cast<ISPPipe::pipe_ver>(c.version));
        RuntimeBuilder rb;
        VelmoZelImpl engine(&pipe, nullptr, nullptr, rb.Typical(), 0, 0);
        engine.Run(rb.Typical());
        engine.Reset(rb.Typical());
        // Construction hands over an output as well, so with Run and Reset that makes three.
        ASSERT_EQ(pipe.outputs.size(), 3u);
        for (const zel_output& out : pipe.outputs) {
            if (c.c0) {
                ASSERT_NE(out.yuvp1_c0, nullptr);
                EXPECT_EQ(out.yuvp1_b0, nullptr);
                EXPECT_EQ(std::memcmp(&out.yuvp1_c0->yuvp1_yds, kYdsDefault, 10), 0);
                EXPECT_EQ(out.yuvp1_c0->chnr.fir_centre, 32);
                EXPECT_EQ(out.yuvp1_c0->iefd.radial_gain, 110) << "1920 x 1080";
            } else {
                ASSERT_NE(out.yuvp1_b0, nullptr);
                EXPECT_EQ(out.yuvp1_c0, nullptr);
                EXPECT_EQ(std::memcmp(&out.yuvp1_b0->yuvp1_yds, kYdsDefault, 10), 0);
                EXPECT_EQ(out.yuvp1_b0->chnr.fir_centre, 32);
                EXPECT_EQ(out.yuvp1_b0->y_ee_nr.filter_centre, 63);
            }
        }
    }
}

TEST(YUVP1Groups, NullPipeSelectsTheB0Group) {
    RuntimeBuilder rb;
    VelmoZelImpl engine(nullptr, nullptr, nullptr, rb.Typical(), 0, 0);
    engine.Run(RuntimeBuilder::Empty());
    ASSERT_NE(engine.Output().yuvp1_b0, nullptr);
    EXPECT_EQ(engine.Output().yuvp1_c0, nullptr);
    EXPECT_EQ(engine.Output().yuvp1_b0->y_ee_nr.filter_centre, 63);
}

TEST(YDownSample, BothModesWriteTheDefaultIntoTheirOwnRecordOnly) {
    Zel_Defaults defaults;
    zel_output out{};
    yuvp1_yds_public_config p1;
    yuvp2_yds_public_config p2;
    // 0xEE occurs nowhere in the default bytes, so a byte the block leaves unwritten fails the
    // comparison.
    std::memset(&p1, 0xEE, sizeof p1);
    std::memset(&p2, 0xEE, sizeof p2);
    {
        VelmoZelYDownSample block(&p1);
        EXPECT_EQ(p1.norm_shift, 0xEE) << "the constructor does not reset";
        block.Reset(zel_parameters{}, RuntimeBuilder::Empty(), defaults, &out, nullptr);
        EXPECT_EQ(std::memcmp(&p1, kYdsDefault, 10), 0);
        // Filled again so that Configure has to write the default itself instead of passing on
        // what Reset left.
        std::memset(&p1, 0xEE, sizeof p1);
        block.Configure(zel_parameters{}, RuntimeBuilder::Empty(), defaults, &out, nullptr);
        EXPECT_EQ(std::memcmp(&p1, kYdsDefault, 10), 0);
        EXPECT_TRUE(block.CopyDSConfig());
    }
    EXPECT_EQ(p2.norm_shift, 0xEE);
    {
        VelmoZelYDownSample block(&p2);
        // No Reset comes first here: Configure alone must fill the record.
        block.Configure(zel_parameters{}, RuntimeBuilder::Empty(), defaults, &out, nullptr);
        EXPECT_EQ(std::memcmp(&p2, kYdsDefault, 10), 0);
        EXPECT_TRUE(block.CopyDSConfig());
    }
    // The cast names the record type, since a bare nullptr would fit either mode's pointer.
    EXPECT_FALSE(VelmoZelYDownSample(static_cast<yuvp2_yds_public_config*>(nullptr)).CopyDSConfig());
}

}  // namespace
