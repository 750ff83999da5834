// SPDX-License-Identifier: Apache-2.0
// Corrupted tuning blobs: whatever the validator accepts must relocate and evaluate inside the blob. Run
// under the sanitizer build, a read outside the private copy fails the test.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "interp/velmozel_block.h"
#include "support/loaded_tuning.h"
#include "tuning/validator.h"
#include "tuning/writer.h"

namespace {

using namespace velmozel::tuning;
using velmozel::testing::EmptyRuntime;
using velmozel::testing::LoadedTuning;

// The data lengths follow from the nodes: parameter 1 has 2 elements x 3 nodes = 6 values, and
// parameter 4 has 3 elements x (3 x 2) nodes = 18. Changing a gage means resizing the data of the
// parameters over it.
Container Fixture() {
    Section s;
    s.gages = {{1, 0, NodeType_f32, {1.0, 2.0, 4.0}},
               {2, 1, NodeType_s32, {3000, 5000}, INTERPOLATION_NEAREST}};
    s.domains = {{1, {1}}, {2, {1, 2}}};
    s.records = {{Blocks_IEFD,
                  {{1, Type_s16_6, 0, 1, {2}, {0, 10, 0, 20, 0, 30}},
                   {2, Type_s16_6, 22, 1, {1}, {16, 32, 48}},
                   {3, Type_s16_6, 0, 1, {1}, {5, 6, 7}}}},
                 {Blocks_BNR, {{4, Type_u8, 0, 2, {3}, std::vector<double>(18, 9)}}}};
    s.tables = {{1, 2}};
    // The copy drops gage 1 from three nodes to two, so its parameters shrink with it: 2 x 2 = 4
    // values for parameter 1, 2 for parameters 2 and 3, and 3 x (2 x 2) = 12 for parameter 4.
    Section other = s;
    other.gages[0].nodes = {0.5, 8.0};
    other.records[0].params[0].data = {0, 40, 0, 80};
    other.records[0].params[1].data = {1, 2};
    other.records[0].params[2].data = {3, 4};
    other.records[1].params[0].data.resize(12);
    Ull2Record ull2;
    ull2.entries = {{1.0f, {{1, 2, 3, 4, 5, 6}}}};
    Container c;
    // The first CPF record has two different sections and the second has one, so the evaluation
    // meets both arrangements.
    c.records = {ull2, CpfRecord{{s, other}, {{0, 1}}}, CpfRecord{{other}, {{0, 0}}}};
    return c;
}

// Evaluates every parameter of every record the engine could look up, and the unit (1, 2, 3) of block 38.
void EvaluateEverything(const LoadedTuning& tuning) {
    exposure_params exposure{};
    xo_ume_awb_results awb{};
    OrlaZelRuntimeParams rt = EmptyRuntime();
    // rt keeps pointers to these locals, so changing exposure and awb inside the loops takes
    // effect without setting rt again.
    rt.exposure = &exposure;
    rt.awb_results = &awb;
    const float gains[] = {0.0f, 1.5f, 3.0f, 100.0f, NAN};
    std::vector<char> out(4096);
    // Goes one index past the last record so that an index without tuning is exercised too.
    for (size_t index = 0; index < tuning.cpffs().size() + 1; ++index) {
        rt.tuning_index = static_cast<int>(index);
        for (int use = 0; use < 4; ++use) {
            rt.frame_use = static_cast<xo_ume_frame_use>(use);
            const int use_ind = VelmoZelBlock::CalcFrameUseInd(rt.frame_use);
            for (float gain : gains) {
                exposure.analog_gain = gain;
                // Gives 4000, 4500, 5000 and 5500 over the four uses: the tie between nodes 3000
                // and 5000, a value nearer the upper node, the node itself and one above the
                // range.
                awb.color_temperature = static_cast<uint32_t>(4000 + 500 * use);
                for (int block : {Blocks_IEFD, Blocks_BNR}) {
                    // The fixture defines ids 1 to 4, so 0 and 5 cover lookups that find nothing
                    // unless an edit has created such an id.
                    for (int id = 0; id < 6; ++id) {
                        for (int type : {3, 4, 6}) {
                            // The result is ignored on purpose: a corrupted parameter may well
                            // fail to evaluate, and what matters here is which memory is read.
                            VelmoZelBlock::CalcTunedParam(static_cast<Blocks>(block), tuning.cpffs(),
                                                          tuning.machines(), id, rt, use_ind,
                                                          static_cast<Type>(type), out.data(), out.size());
                        }
                    }
                }
                int16_t x[8], a[8], b[8];
                // Parameter 1 stores two elements per node, so the other counts ask for a size the
                // fixture does not hold. The largest, 7, still fits the arrays of 8.
                for (int count = 1; count < 8; ++count) {
                    VelmoZelBlock::CalcCUDomain(Blocks_IEFD, tuning.cpffs(), 1, 2, 3, rt, rt.frame_use,
                                                tuning.machines(), Type_s16_6, Type_s16_6, Type_s16_6, x, a,
                                                b, count);
                }
            }
        }
    }
}

TEST(TuningValidatorMutation, AcceptedBlobsEvaluateInsideThemselves) {
    const std::vector<char> base = BuildContainer(Fixture());
    // If the unmodified blob were refused, rejections in the loop would say nothing about the
    // edits.
    ASSERT_TRUE(velmozel::ValidateContainer(base.data(), base.size()).ok);
    // With a fixed seed the generator yields the same sequence on each run, so a failing round can
    // be reproduced.
    std::mt19937 random(1234);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<char> blob = base;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // Edits start after the 24-byte container header, which keeps them in the records,
            // where the nested tables are.
            const size_t at = 24 + random() % (blob.size() - 24);
            switch (random() % 4) {
                case 0:  // any byte
                    blob[at] = static_cast<char>(random());
                    break;
                case 1:  // a small count or id
                    blob[at] = static_cast<char>(random() % 8);
                    break;
                case 2: {  // a plausible offset
                    // Reaches up to 15 bytes beyond the blob size, so offsets just past the end
                    // occur as well. The copy is cut short near the end of the blob to stay inside
                    // the vector.
                    const uint64_t offset = random() % (blob.size() + 16);
                    std::memcpy(blob.data() + at, &offset, std::min<size_t>(8, blob.size() - at));
                    break;
                }
                default:  // a negative count
                    // Writes -1, -2 or -3; when fewer than 4 bytes remain, this edit changes
                    // nothing.
                    if (at + 4 <= blob.size()) {
                        const int32_t v = -static_cast<int32_t>(random() % 3 + 1);
                        std::memcpy(blob.data() + at, &v, 4);
                    }
                    break;
            }
        }
        LoadedTuning tuning(blob);
        if (!tuning.ok()) continue;
        ++accepted;
        EvaluateEverything(tuning);
    }
    // Some corruptions only change values; those are still read and evaluated.
    EXPECT_GT(accepted, 0);
}

}  // namespace
