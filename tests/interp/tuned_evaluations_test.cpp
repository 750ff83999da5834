// SPDX-License-Identifier: Apache-2.0
#include "interp/tuned_evaluations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "interp/velmozel_block.h"
#include "support/loaded_tuning.h"

namespace {

using namespace velmozel::tuning;
using velmozel::testing::LoadedTuning;

// Two tuning records. Record 0: section 0 over analog gain x colour temperature (nearest), with a
// three-element BNR parameter, a one-element parameter over the gain alone and a three-point IEFd unit (its
// destination holds four); section 1 with the three-element parameter only. Record 1: one section for both
// frame uses with other values of the three-element parameter.
Container Tunings() {
    Section s0;
    s0.gages = {{1, 0, NodeType_f32, {1.0, 4.0, 16.0}},
                {2, 1, NodeType_s32, {3000, 6000}, INTERPOLATION_NEAREST}};
    s0.domains = {{7, {1, 2}}, {8, {1}}};
    Param p1{1, Type_s16, 0, 7, {3}, {}};
    for (int n = 0; n < 6; ++n)
        for (int e = 0; e < 3; ++e) p1.data.push_back(100 * n + 7 * e - 40);
    Param p2{2, Type_u8, 0, 8, {1}, {10, 50, 250}};
    s0.records = {
        {Blocks_BNR, {p1, p2}},
        {Blocks_IEFD,
         {{12, Type_s16, 0, 7, {3}, {0, 10, 30, 0, 12, 32, 0, 14, 34, 0, 16, 36, 0, 18, 38, 0, 20, 40}},
          {13, Type_s16, 0, 7, {2}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
          {14, Type_s16, 0, 7, {2}, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}}}};
    Section s1;
    s1.gages = {{1, 0, NodeType_f32, {1.0, 4.0}}};
    s1.domains = {{7, {1}}};
    s1.records = {{Blocks_BNR, {{1, Type_s16, 0, 7, {3}, {1, 2, 3, 4, 5, 6}}}}};
    CpfRecord a;
    a.sections = {s0, s1};
    a.use = {{0, 1}};

    Section only;
    only.gages = {{1, 0, NodeType_f32, {1.0, 8.0}}};
    only.domains = {{7, {1}}};
    only.records = {{Blocks_BNR, {{1, Type_s16, 0, 7, {3}, {-5, 0, 5, 50, 60, 70}}}}};
    CpfRecord b;
    b.sections = {only};
    b.use = {{0, 0}};

    Container c;
    c.records = {a, b};
    return c;
}

struct Frame {
    int tuning_index;
    int frame_use;
    float gain;
    uint32_t cct;
    bool with_awb;
};

// Repeated frames, gage values coming back, other tuning indices and frame uses at the same gage values,
// indices naming no record, a missing AWB result, gains outside the nodes and not a number.
const Frame kFrames[] = {
    {0, 0, 2.0f, 4000, true},          {0, 0, 2.0f, 4000, true},          {0, 0, 3.0f, 4000, true},
    {0, 0, 2.0f, 4000, true},          {0, 0, 2.0f, 5000, true},          {0, 0, 2.0f, 5000, false},
    {0, 1, 2.0f, 5000, false},         {0, 1, 2.0f, 5000, false},         {1, 1, 2.0f, 5000, false},
    {1, 0, 2.0f, 5000, false},         {5, 0, 2.0f, 5000, false},         {-1, 0, 2.0f, 5000, false},
    {0, 3, 2.0f, 5000, false},         {0, 2, 0.5f, 2000, true},          {0, 0, 40.0f, 9000, true},
    {0, 0, std::nanf(""), 9000, true}, {0, 0, std::nanf(""), 9000, true}, {1, 0, 40.0f, 9000, true},
    {0, 0, 2.0f, 4000, true},
};

// One read of every kind, each into a destination filled with `fill` first: the three-element parameter
// into a destination of its size and into a larger one of another type, the one-element parameter, a
// parameter the tuning does not have, and the unit; through `kept` when given, else evaluated directly.
std::vector<unsigned char> ReadAll(const LoadedTuning& t, const OrlaZelRuntimeParams& rt, unsigned char fill,
                                   TunedEvaluations* kept = nullptr) {
    const int use = VelmoZelBlock::CalcFrameUseInd(rt.frame_use);
    std::vector<unsigned char> out;
    auto value = [&](int id, Type type, size_t bytes) {
        std::vector<unsigned char> dest(bytes, fill);
        const bool ok = kept != nullptr
                            ? kept->Value(Blocks_BNR, t.cpffs(), t.machines(), id, rt, use, type, dest.data(),
                                          dest.size()) == ReadOutcome::kTuned
                            : VelmoZelBlock::CalcTunedParam(Blocks_BNR, t.cpffs(), t.machines(), id, rt, use,
                                                            type, dest.data(), dest.size());
        out.push_back(ok ? 1 : 0);
        out.insert(out.end(), dest.begin(), dest.end());
    };
    value(1, Type_s16_6, 6);
    value(1, Type_u32_0, 20);
    value(2, Type_u8, 1);
    value(9, Type_u8, 1);
    int16_t x[4], a[3], b[3];
    std::memset(x, fill, sizeof x);
    std::memset(a, fill, sizeof a);
    std::memset(b, fill, sizeof b);
    const auto unit_use = static_cast<xo_ume_frame_use>(use);
    const bool ok =
        kept != nullptr
            ? kept->Unit(Blocks_IEFD, t.cpffs(), 12, 13, 14, rt, unit_use, t.machines(), Type_s16_6,
                         Type_s16_6, Type_s16_6, x, a, b, 4) == ReadOutcome::kTuned
            : VelmoZelBlock::CalcCUDomain(Blocks_IEFD, t.cpffs(), 12, 13, 14, rt, unit_use, t.machines(),
                                          Type_s16_6, Type_s16_6, Type_s16_6, x, a, b, 4);
    out.push_back(ok ? 1 : 0);
    for (const void* p :
         {static_cast<const void*>(x), static_cast<const void*>(a), static_cast<const void*>(b)}) {
        const unsigned char* bytes = static_cast<const unsigned char*>(p);
        out.insert(out.end(), bytes, bytes + (p == x ? sizeof x : sizeof a));
    }
    return out;
}

// Through the evaluations an engine keeps, every read gives, frame after frame, the result and the bytes that
// evaluating it directly gives, and leaves the rest of its destination as it was.
TEST(TunedEvaluations, ReadsGiveWhatDirectEvaluationGives) {
    const LoadedTuning t(Tunings());
    ASSERT_TRUE(t.ok());
    TunedEvaluations kept;
    exposure_params exposure{};
    xo_ume_awb_results awb{};
    int frame = 0;
    for (const Frame& f : kFrames) {
        SCOPED_TRACE(frame++);
        exposure.analog_gain = f.gain;
        exposure.digital_gain = 1.0f;
        awb.color_temperature = f.cct;
        OrlaZelRuntimeParams rt{};
        rt.tuning_index = f.tuning_index;
        rt.frame_use = static_cast<xo_ume_frame_use>(f.frame_use);
        rt.exposure = &exposure;
        rt.awb_results = f.with_awb ? &awb : nullptr;
        // Another fill each frame: bytes a read does not write must keep it.
        const unsigned char fill = static_cast<unsigned char>(0x11 * (frame % 7 + 1));
        const std::vector<unsigned char> direct = ReadAll(t, rt, fill);
        kept.BeginFrame();
        const std::vector<unsigned char> through = ReadAll(t, rt, fill, &kept);
        EXPECT_EQ(through, direct);
    }
    // One read kept per distinct read: five reads, three tuning-index keys (0, 1, any other), two uses.
    EXPECT_LE(kept.size(), 5u * 3u * 2u);
}

}  // namespace
