// SPDX-License-Identifier: Apache-2.0
// The diff wing: a tuning is the same however it is written, and a moved gage node shows in the tuning part
// and in the record fields over the default grid.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "diff/tuning_diff.h"
#include "inputs/tuning_blob.h"
#include "inputs/tuning_json.h"
#include "test_files.h"

namespace velmozel::workbench {
namespace {

namespace tuning = velmozel::tuning;

const std::string kExample = std::string(VELMOZEL_SOURCE_DIR) + "/examples/tuning.json";

TEST(TuningDiff, ADescriptionAndItsContainerAreTheSameTuning) {
    TestDir dir;
    std::string error;
    tuning::Container container;
    ASSERT_TRUE(ParseTuningDescription(Slurp(kExample), container, error)) << error;
    const std::vector<char> blob = BuildTuningBlob(container, error);
    ASSERT_FALSE(blob.empty()) << error;
    Spit(dir / "tuning.bin", std::string(blob.begin(), blob.end()));

    DiffTuning described, built;
    ASSERT_TRUE(LoadDiffTuning(kExample, described, error)) << error;
    ASSERT_TRUE(LoadDiffTuning(dir / "tuning.bin", built, error)) << error;
    TuningDiff diff;
    ASSERT_TRUE(DiffTuningsAndRecords(described, built, DiffPoints{}, diff, error)) << error;
    EXPECT_TRUE(diff.Same());
    EXPECT_FALSE(diff.records.points.empty());
    EXPECT_TRUE(diff.records.fields.empty());
    EXPECT_EQ(TuningDiffJson(diff)["same"], true);
}

TEST(TuningDiff, AMovedGageNodeShowsInTheTuningAndInTheRecords) {
    std::string error;
    tuning::Container edited;
    ASSERT_TRUE(ParseTuningDescription(Slurp(kExample), edited, error)) << error;
    tuning::CpfRecord* cpf = nullptr;
    for (tuning::Record& r : edited.records)
        if (cpf == nullptr) cpf = std::get_if<tuning::CpfRecord>(&r);
    ASSERT_NE(cpf, nullptr);
    tuning::Section& section = cpf->sections[0];
    ASSERT_EQ(section.gages[0].nodes, (std::vector<double>{1, 4, 16}));
    section.gages[0].nodes[1] = 8;  // total gain 4 -> 8

    DiffTuning old_t, new_t;
    ASSERT_TRUE(LoadDiffTuning(kExample, old_t, error)) << error;
    ASSERT_TRUE(DiffTuningOf(edited, "edited", new_t, error)) << error;
    TuningDiff diff;
    ASSERT_TRUE(DiffTuningsAndRecords(old_t, new_t, DiffPoints{}, diff, error)) << error;
    ASSERT_FALSE(diff.Same());
    ASSERT_EQ(diff.tuning.size(), 1u);
    EXPECT_EQ(diff.tuning[0].what, "gage");
    EXPECT_EQ(diff.tuning[0].change, "changed");
    EXPECT_EQ(diff.tuning[0].gage, section.gages[0].id);
    // The default grid holds both tunings' nodes; between them the parameters on that gage read otherwise.
    bool at_new_node = false;
    for (const OperatingPoint& p : diff.records.points) at_new_node |= p.gain && *p.gain == 8;
    EXPECT_TRUE(at_new_node);
    EXPECT_FALSE(diff.records.fields.empty());
    EXPECT_EQ(TuningDiffJson(diff)["same"], false);
}

}  // namespace
}  // namespace velmozel::workbench
