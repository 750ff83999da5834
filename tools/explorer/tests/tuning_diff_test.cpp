// SPDX-License-Identifier: Apache-2.0
// The tuning diff as the explorer's panel calls it: on a description held in memory, and the record fields an
// edit moves at one operating point.

#include "diff/tuning_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inputs/scene.h"
#include "inputs/tuning_json.h"
#include "test_files.h"
#include "tuning/writer.h"

namespace velmozel::workbench {
namespace {

namespace tuning = velmozel::tuning;

class TuningDiffAt : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ParseTuningDescription(Slurp(std::string(VELMOZEL_SOURCE_DIR) + "/examples/tuning.json"),
                                           opened_, error))
            << error;
        ASSERT_TRUE(DiffTuningOf(opened_, "opened", old_, error)) << error;
        Scene base;
        ASSERT_TRUE(ParseScene(DiffBaseSceneText(), base, error)) << error;
        engine_ = base.engine;
        state_ = base.steps[0].pipes[0];
    }

    // Parameter `id` of `kernel` in the example's section.
    tuning::Param& Param(tuning::Container& c, const char* kernel, int id) {
        for (tuning::Record& r : c.records) {
            if (auto* cpf = std::get_if<tuning::CpfRecord>(&r)) {
                for (tuning::Block& b : cpf->sections[0].records) {
                    if (b.block_id != KernelId(kernel)) continue;
                    for (tuning::Param& p : b.params)
                        if (p.param_id == id) return p;
                }
            }
        }
        ADD_FAILURE() << "no " << kernel << " parameter " << id;
        static tuning::Param none;
        return none;
    }
    // bnr parameter 4 of the example: 3 total gains [1, 4, 16] x 3 colour temperatures [2800, 5000, 6500].
    tuning::Param& Bnr4(tuning::Container& c) { return Param(c, "bnr", 4); }

    // The records part at (gain, cct) between the tuning as opened and `edited`.
    RecordsDiff At(const tuning::Container& edited, float gain, uint32_t cct) {
        DiffTuning new_t;
        std::string error;
        EXPECT_TRUE(DiffTuningOf(edited, "edited", new_t, error)) << error;
        FrameState state = state_;
        state.exposure->analog_gain = gain;
        state.awb_results->color_temperature = cct;
        RecordsDiff out;
        EXPECT_TRUE(DiffRecordsAt(old_, new_t, engine_, state, out, error)) << error;
        return out;
    }

    tuning::Container opened_;
    DiffTuning old_;
    EngineSetup engine_;
    FrameState state_;
};

TEST_F(TuningDiffAt, AnEditedNodeMovesItsFieldAtItsNodeOnly) {
    tuning::Container edited = opened_;
    Bnr4(edited).data[0] += 5;  // total gain 1, 2800 K

    DiffTuning new_t;
    std::string error;
    ASSERT_TRUE(DiffTuningOf(edited, "edited", new_t, error)) << error;
    const std::vector<TuningChange> changes = DiffTunings(old_, new_t);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].what, "parameter");
    EXPECT_EQ(changes[0].reach, "kernel");
    ASSERT_EQ(changes[0].values.size(), 1u);
    EXPECT_EQ(changes[0].values[0].nodes, (std::vector<double>{1, 2800}));
    EXPECT_EQ(changes[0].values[0].new_value - changes[0].values[0].old_value, 5);

    const RecordsDiff at_node = At(edited, 1.0f, 2800);
    ASSERT_EQ(at_node.points.size(), 1u);
    ASSERT_EQ(at_node.fields.size(), 1u);
    EXPECT_EQ(at_node.fields[0].slot + "." + at_node.fields[0].field, "bnr.tuned_4");
    EXPECT_EQ(at_node.fields[0].new_value - at_node.fields[0].old_value, 5);

    // Away from the node's cells the edit moves nothing.
    EXPECT_TRUE(At(edited, 16.0f, 6500).fields.empty());
    // Undone, nothing differs.
    EXPECT_TRUE(At(opened_, 1.0f, 2800).fields.empty());
}

// The tuning part names the fields a parameter fills as the records part does, and places a changed value at
// its node by the elements per node the engine reads (the first shape_rank sizes of the shape).
TEST_F(TuningDiffAt, ChangesNameTheRecordFieldsAndSitAtTheEnginesNodes) {
    tuning::Container edited = opened_;
    tuning::Param& chnr = Param(edited, "chnr", 0);
    chnr.shape = {1, 2};
    chnr.shape_rank = 1;  // one element per node: the trailing size is never read
    tuning::Container before = edited;
    chnr.data[1] += 3;  // the second node

    DiffTuning old_t, new_t;
    std::string error;
    ASSERT_TRUE(DiffTuningOf(before, "before", old_t, error)) << error;
    ASSERT_TRUE(DiffTuningOf(edited, "edited", new_t, error)) << error;
    const std::vector<TuningChange> changes = DiffTunings(old_t, new_t);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].fields,
              (std::vector<std::string>{"yuvp1_c0.chnr.tuned_0", "yuvp1_b0.chnr.tuned_0"}));
    ASSERT_EQ(changes[0].values.size(), 1u);
    EXPECT_EQ(changes[0].values[0].element, 0u);
    // Over domain 1 (total gain [1, 4, 16] x colour temperature [2800, 5000, 6500]), the second node.
    EXPECT_EQ(changes[0].values[0].nodes, (std::vector<double>{1, 5000}));
}

}  // namespace
}  // namespace velmozel::workbench
