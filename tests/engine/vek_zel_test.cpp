// SPDX-License-Identifier: Apache-2.0
// The multi-pipe facade (libVelmoZelVek only): engines per pipe, exposure pairing, the second hand-over and
// the copy of the first pipe's colour and shading configuration.

#if VELMOZEL_VEK

#include "velmozel/vek_zel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/velmozel_impl.h"
#include "support/cmc_builder.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "velmozel/records.h"

namespace {

using Calls = std::vector<std::string>;

// Records the two exposure words of the video-HDR record at every SetCpConfig.
class ExposurePipe : public RecordingPipe {
  public:
    ExposurePipe() : RecordingPipe(pipe_ver_c0_vhdr) {}
    int SetCpConfig(xo_cp_output cp) override {
        if (cp.vhdr != nullptr) exposures.push_back({cp.vhdr->total_exposure[0], cp.vhdr->total_exposure[1]});
        return RecordingPipe::SetCpConfig(cp);
    }
    std::vector<std::vector<uint32_t>> exposures;
};

// Two version-2 pipes, each frame with its own exposure product.
class TwoPipes : public ::testing::Test {
  protected:
    TwoPipes() : zel(pipes, 2, cmc.WithSaturation(0, 4095, 4095, 4095, 4095), nullptr, b[0].Typical(), 0, 0) {
        first.clear();
        second.clear();
    }

    void SetExposures(int32_t first_time, int32_t second_time) {
        b[0].exposure.exposure_time = first_time;
        b[1].exposure.exposure_time = second_time;
    }
    OrlaZelRuntimeParams* Frames() {
        for (int i = 0; i < 2; ++i) {
            rts[i] = b[i].Typical();
            rts[i].tone_curves = &curves;
        }
        return rts;
    }

    ExposurePipe first, second;
    ISPPipe* pipes[2] = {&first, &second};
    CmcBuilder cmc;
    RuntimeBuilder b[2];
    tone_curves curves{};
    OrlaZelRuntimeParams rts[2];
    Vek_Zel zel;
};

TEST_F(TwoPipes, PairingLeavesTheSmallerProductFirstAndTheLargerSecond) {
    struct Case {
        int32_t first, second;
    };
    for (const Case& c : {Case{10000, 30000}, Case{30000, 10000}}) {
        SCOPED_TRACE(testing::Message() << c.first << " / " << c.second);
        first.exposures.clear();
        second.exposures.clear();
        SetExposures(c.first, c.second);
        zel.Run(Frames(), 2);

        // The second pipe is handed its own record, then the paired one.
        ASSERT_EQ(second.exposures.size(), 2u);
        EXPECT_EQ(second.exposures[0], (std::vector<uint32_t>{uint32_t(c.second), uint32_t(c.second)}));
        EXPECT_EQ(second.exposures[1], (std::vector<uint32_t>{10000, 30000}));
        // The first pipe's record is not touched.
        ASSERT_EQ(first.exposures.size(), 1u);
        EXPECT_EQ(zel.Engine(0)->CpOutput().vhdr->total_exposure[0], uint32_t(c.first));
        EXPECT_EQ(zel.Engine(0)->CpOutput().vhdr->total_exposure[1], uint32_t(c.first));
    }
}

TEST_F(TwoPipes, EqualProductsTakeTheFirstPipesSecondWord) {
    SetExposures(20000, 20000);
    zel.Run(Frames(), 2);
    EXPECT_EQ(second.exposures.back(), (std::vector<uint32_t>{20000, 20000}));
}

TEST_F(TwoPipes, HandOversPerRun) {
    // Without copy_main_config: the second pipe's SetCpConfig twice, SetIspConfig once.
    zel.Run(Frames(), 2);
    EXPECT_EQ(first.calls, (Calls{"SetIspConfig", "SetCpConfig"}));
    EXPECT_EQ(second.calls, (Calls{"SetIspConfig", "SetCpConfig", "SetCpConfig"}));

    // copy_main_config in the first record only has no effect.
    first.clear();
    second.clear();
    OrlaZelRuntimeParams* rt = Frames();
    rt[0].copy_main_config = 1;
    zel.Run(rt, 2);
    EXPECT_EQ(second.calls, (Calls{"SetIspConfig", "SetCpConfig", "SetCpConfig"}));

    // In the second record: a second SetIspConfig with the copied records.
    first.clear();
    second.clear();
    rt = Frames();
    rt[1].copy_main_config = 1;
    zel.Run(rt, 2);
    EXPECT_EQ(first.calls, (Calls{"SetIspConfig", "SetCpConfig"}));
    EXPECT_EQ(second.calls, (Calls{"SetIspConfig", "SetCpConfig", "SetCpConfig", "SetIspConfig"}));
}

// Byte-wise comparison of the four parts that copy_main_config carries over, null slots skipped.
struct CopiedParts {
    static std::vector<std::string> Differing(const zel_output& a, const zel_output& b) {
        std::vector<std::string> names;
        if (a.bnr != nullptr && b.bnr != nullptr &&
            (std::memcmp(&a.bnr->wb_gains, &b.bnr->wb_gains, sizeof(a.bnr->wb_gains)) != 0 ||
             std::memcmp(a.bnr->wb_total_gain, b.bnr->wb_total_gain, sizeof(a.bnr->wb_total_gain)) != 0))
            names.push_back("bnr");
        if (a.rgbpp != nullptr && b.rgbpp != nullptr &&
            std::memcmp(&a.rgbpp->ccm, &b.rgbpp->ccm, sizeof(a.rgbpp->ccm)) != 0)
            names.push_back("rgbpp");
        if (a.lin != nullptr && b.lin != nullptr && std::memcmp(a.lin, b.lin, sizeof(*a.lin)) != 0)
            names.push_back("lin");
        if (a.shd != nullptr && b.shd != nullptr && std::memcmp(a.shd, b.shd, sizeof(*a.shd)) != 0)
            names.push_back("shd");
        return names;
    }
};

// Two pipes whose frames differ in white balance, colour matrix, black level and shading grids.
class TwoDifferentPipes : public TwoPipes {
  protected:
    void SetUp() override {
        b[0].awb = xo_ume_awb_results{0, 0, 0.5f, 2.0f, 3000, 0.0f};
        b[1].awb = xo_ume_awb_results{0, 0, 1.5f, 0.7f, 7000, 0.0f};
        b[1].color.color_matrix[0][1] = 0.25f;
        b[0].color.black_level = xo_ume_color_channels{{64.0f, 64.0f, 64.0f, 64.0f}};
        b[1].color.black_level = xo_ume_color_channels{{256.0f, 256.0f, 256.0f, 256.0f}};
        for (int i = 0; i < 2; ++i) {
            grids[i].assign(61 * 35, i == 0 ? 1.5f : 2.5f);
            for (int k = 0; k < 4; ++k) sp[i].grid[k] = grids[i].data();
            sp[i].grid_width = 61;
            sp[i].grid_height = 35;
            sp[i].grid_update = 1;
        }
    }
    OrlaZelRuntimeParams* DifferentFrames(uint8_t first_copy, uint8_t second_copy) {
        OrlaZelRuntimeParams* rt = Frames();
        for (int i = 0; i < 2; ++i) rt[i].shading_params = &sp[i];
        rt[0].copy_main_config = first_copy;
        rt[1].copy_main_config = second_copy;
        return rt;
    }

    shading_params sp[2] = {};
    std::vector<float> grids[2];
};

// With copy_main_config in the second record, the second pipe's BNR white balance, colour correction,
// linearization and lens shading equal the first pipe's at hand-over; in the first record it does nothing.
TEST_F(TwoDifferentPipes, CopyMainConfigOnTheSecondRecordOnly) {
    const std::vector<std::string> all = {"bnr", "rgbpp", "lin", "shd"};

    zel.Run(DifferentFrames(0, 0), 2);
    EXPECT_EQ(CopiedParts::Differing(zel.Engine(0)->Output(), second.last()), all);

    zel.Run(DifferentFrames(1, 0), 2);
    EXPECT_EQ(CopiedParts::Differing(zel.Engine(0)->Output(), second.last()), all);

    second.clear();
    zel.Run(DifferentFrames(0, 1), 2);
    ASSERT_EQ(second.outputs.size(), 2u);
    const zel_output& handed = second.outputs[1];
    EXPECT_TRUE(CopiedParts::Differing(zel.Engine(0)->Output(), handed).empty());
    ASSERT_NE(handed.bnr, nullptr);
    ASSERT_NE(handed.shd, nullptr);
    // The records stay the second engine's own.
    EXPECT_EQ(handed.bnr, zel.Engine(1)->Output().bnr);
    EXPECT_EQ(handed.shd, zel.Engine(1)->Output().shd);

    // The next frame recomputes the second pipe's own records, shading tables included.
    zel.Run(DifferentFrames(0, 0), 2);
    EXPECT_EQ(CopiedParts::Differing(zel.Engine(0)->Output(), second.last()), all);
}

// A copy into the second pipe's record makes its lens shading forget the resolution it last computed for:
// the next frame recomputes the second pipe's own tables although its grids and resolution are unchanged and
// it announces no grid update.
TEST_F(TwoDifferentPipes, FrameAfterACopyRecomputesTheSecondPipesShadingTables) {
    zel.Run(DifferentFrames(0, 0), 2);
    ASSERT_NE(second.last().shd, nullptr);
    const xo_css_m7_shd_kernel_config own = *second.last().shd;

    zel.Run(DifferentFrames(0, 1), 2);
    ASSERT_EQ(std::memcmp(second.last().shd, zel.Engine(0)->Output().shd, sizeof(own)), 0);

    for (shading_params& s : sp) s.grid_update = 0;
    zel.Run(DifferentFrames(0, 0), 2);
    EXPECT_EQ(std::memcmp(second.last().shd, &own, sizeof(own)), 0);
}

TEST_F(TwoPipes, CountOneRunsOnlyTheFirstEngine) {
    zel.Run(Frames(), 1);
    EXPECT_EQ(first.calls, (Calls{"SetIspConfig", "SetCpConfig"}));
    EXPECT_TRUE(second.calls.empty());
}

TEST_F(TwoPipes, CountBeyondTheEnginesRunsTheTwoThatExist) {
    zel.Run(Frames(), 5);
    EXPECT_EQ(first.calls, (Calls{"SetIspConfig", "SetCpConfig"}));
    EXPECT_EQ(second.calls, (Calls{"SetIspConfig", "SetCpConfig", "SetCpConfig"}));
    first.clear();
    second.clear();
    zel.Run(Frames(), 0);
    EXPECT_EQ(second.calls, (Calls{"SetIspConfig", "SetCpConfig", "SetCpConfig"}));
}

TEST_F(TwoPipes, ResetResetsEveryEngine) {
    zel.Reset(b[0].Typical());
    EXPECT_EQ(first.calls, (Calls{"SetIspConfig"}));
    EXPECT_EQ(second.calls, (Calls{"SetIspConfig"}));
}

TEST(VekZel, OneEngineRunsAloneWhateverTheCount) {
    RecordingPipe pipe(ISPPipe::pipe_ver_c0_vhdr);
    ISPPipe* pipes[1] = {&pipe};
    RuntimeBuilder b;
    Vek_Zel zel(pipes, 1, nullptr, nullptr, b.Typical(), 0, 0);
    OrlaZelRuntimeParams rt[1] = {b.Typical()};
    pipe.clear();
    zel.Run(rt, 2);
    EXPECT_EQ(pipe.calls, (Calls{"SetIspConfig", "SetCpConfig"}));
    EXPECT_EQ(zel.Engine(1), nullptr);
}

TEST(VekZel, DumpNumbersFollowThePipeOrder) {
    RecordingPipe p[3] = {RecordingPipe(ISPPipe::pipe_ver_c0_vhdr), RecordingPipe(ISPPipe::pipe_ver_c0_vhdr),
                          RecordingPipe(ISPPipe::pipe_ver_c0_vhdr)};
    ISPPipe* pipes[3] = {&p[0], &p[1], &p[2]};
    RuntimeBuilder b;
    {
        Vek_Zel zel(pipes, 3, nullptr, nullptr, b.Typical(), 5, 0);
        ASSERT_EQ(zel.Count(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(zel.Engine(i)->Params().dump_id, static_cast<uint32_t>(i + 1));
        EXPECT_EQ(zel.Engine(0)->Pipe(), &p[0]);
        EXPECT_EQ(zel.Engine(2)->Pipe(), &p[2]);
    }
    Vek_Zel zel(pipes, 3, nullptr, nullptr, b.Typical(), 0, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zel.Engine(i)->Params().dump_id, 0u);
}

// Pipes without a video-HDR record (another version, or none) skip the pairing; the rest goes on.
TEST(VekZel, MissingVideoHdrRecordsSkipThePairing) {
    RecordingPipe v1(ISPPipe::pipe_ver_c0);
    RecordingPipe v2(ISPPipe::pipe_ver_c0_vhdr);
    RuntimeBuilder b;
    OrlaZelRuntimeParams rt[2] = {b.Typical(), b.Typical()};
    rt[1].copy_main_config = 1;

    ISPPipe* mixed[2] = {&v2, &v1};
    Vek_Zel zel(mixed, 2, nullptr, nullptr, b.Typical(), 0, 0);
    v1.clear();
    zel.Run(rt, 2);
    EXPECT_EQ(v1.calls, (Calls{"SetIspConfig", "SetCpConfig", "SetCpConfig", "SetIspConfig"}));
    EXPECT_EQ(v1.cp_outputs.back().vhdr, nullptr);

    ISPPipe* second_null[2] = {&v2, nullptr};
    Vek_Zel alone(second_null, 2, nullptr, nullptr, b.Typical(), 0, 0);
    v2.clear();
    alone.Run(rt, 2);
    EXPECT_EQ(v2.calls, (Calls{"SetIspConfig", "SetCpConfig"}));
    EXPECT_EQ(alone.Engine(1)->CpOutput().vhdr, nullptr);
}

}  // namespace

#endif  // VELMOZEL_VEK
