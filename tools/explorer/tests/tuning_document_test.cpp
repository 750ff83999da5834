// SPDX-License-Identifier: Apache-2.0
#include "tuning_document.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "inputs/tuning_blob.h"
#include "inputs/tuning_json.h"
#include "test_files.h"

namespace velmozel::workbench {
namespace {

namespace tuning = velmozel::tuning;

// bnr parameter 4 over total gain (3 nodes) x colour temperature (2 nodes); chnr parameter 9, 2 elements
// per node over total gain.
const char* kDescription = R"({
  "comment": "kept through edits and saves",
  "records": [{"kind": "cpf", "use": [0, 0], "sections": [{
    "gages": [{"id": 1, "type": "total_gain", "node_type": "f32", "nodes": [1, 4, 16], "interpolation": "linear"},
              {"id": 2, "type": "color_temperature", "node_type": "s32", "nodes": [2800, 6500],
               "interpolation": "linear"}],
    "domains": [{"id": 1, "gages": [1, 2]}, {"id": 2, "gages": [1]}],
    "records": [
      {"kernel": "bnr", "params": [{"comment": "tuned_4", "id": 4, "type": "u8", "domain": 1,
                                     "data": [[12, 12], [10, 11], [8, 9]]}]},
      {"kernel": "chnr", "params": [{"id": 9, "type": "u8", "domain": 2, "shape": [2], "data": [0, 1, 4, 5, 8, 9]}]}
    ]}]}]
})";

// The members run frame use, tuning record, kernel block, parameter id. Both references name frame
// use 0 of tuning record 0, so they land in the one section that kDescription holds.
const ParamRef kBnr4{0, 0, Blocks_BNR, 4};
const ParamRef kChnr9{0, 0, Blocks_CHNR, 9};

// The container `tuning build` makes of a description.
std::string Built(const std::string& description) {
    // Takes the same two steps, ParseTuningDescription and then BuildTuningBlob, that the document
    // takes for an edit. A byte comparison with doc.bytes() therefore tests the edit itself.
    tuning::Container c;
    std::string error;
    EXPECT_TRUE(ParseTuningDescription(description, c, error)) << error;
    const std::vector<char> blob = BuildTuningBlob(c, error);
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    // After a failure the helper still returns, and the test goes on with what it got.
    EXPECT_FALSE(blob.empty()) << error;
    return std::string(blob.begin(), blob.end());
}

// Changes only the first occurrence, so `from` has to be text whose first match is the intended
// one. When it is absent the check reports it, and std::string::replace then throws
// std::out_of_range.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

class TuningDocumentTest : public ::testing::Test {
  protected:
    // A failed ASSERT here leaves only this helper, not the test that called it; the failure is
    // still recorded against that test.
    void OpenDescription() {
        Spit(dir / "tuning.json", kDescription);
        std::string error;
        ASSERT_TRUE(doc.Open(dir / "tuning.json", error)) << error;
    }
    TestDir dir;
    TuningDocument doc;
};

TEST_F(TuningDocumentTest, EditsAValueAndUndoesIt) {
    OpenDescription();
    ASSERT_EQ(doc.format(), TuningDocument::Format::kDescription);
    // Kept as a copy, since bytes() returns a reference into the current version and that version
    // is replaced by each kept edit.
    const std::string opened = doc.bytes();
    EXPECT_EQ(opened, Built(kDescription));
    ASSERT_NE(doc.FindParam(kChnr9), nullptr);

    // Value 3 of chnr 9 is element 1 of the second node; nested or flat, values count in the same order.
    std::string error;
    // The data holds two elements per node, so index 3 = 1 * 2 + 1, the 5 in [0, 1, 4, 5, 8, 9].
    ASSERT_TRUE(doc.SetValue(kChnr9, 3, 7, error)) << error;
    EXPECT_EQ(doc.FindParam(kChnr9)->data, (std::vector<double>{0, 1, 4, 7, 8, 9}));
    EXPECT_EQ(doc.bytes(), Built(Replace(kDescription, "[0, 1, 4, 5, 8, 9]", "[0, 1, 4, 7, 8, 9]")));
    // This data is nested, [[12, 12], [10, 11], [8, 9]]. Counted depth first, index 5 is the 9 in
    // the last row.
    ASSERT_TRUE(doc.SetValue(kBnr4, 5, 20, error)) << error;
    EXPECT_EQ(doc.FindParam(kBnr4)->data, (std::vector<double>{12, 12, 10, 11, 8, 20}));
    EXPECT_EQ(doc.UndoDepth(), 2u);
    EXPECT_TRUE(doc.Modified());

    EXPECT_TRUE(doc.Undo());
    EXPECT_TRUE(doc.Undo());
    // Two edits were kept, so the third call finds the history empty.
    EXPECT_FALSE(doc.Undo());
    EXPECT_EQ(doc.bytes(), opened);
    // Undo brings back the version with the id it was opened under, so the document counts as
    // unmodified without any comparison of contents.
    EXPECT_FALSE(doc.Modified());
}

TEST_F(TuningDocumentTest, KeepsNoEditTheEngineCouldNotRead) {
    OpenDescription();
    const std::string opened = doc.bytes();
    struct Case {
        const char* what;
        ParamRef ref;
        size_t index;
        double value;
    };
    // The cases fail at different steps. The fraction stops in SetValue, index 6 finds no leaf
    // among the six values 0 to 5, the last three are not located, and the values outside 0 to 255
    // are refused when the edited description is rebuilt.
    const Case cases[] = {
        {"a value beyond u8", kBnr4, 0, 256},
        {"a negative u8", kBnr4, 0, -1},
        {"a fraction", kBnr4, 0, 2.5},
        {"past the data", kBnr4, 6, 1},
        {"a parameter not in the tuning", ParamRef{0, 0, Blocks_BNR, 5}, 0, 1},
        {"a kernel not in the tuning", ParamRef{0, 0, Blocks_DPC, 4}, 0, 1},
        {"a frame-use index without a section", ParamRef{2, 0, Blocks_BNR, 4}, 0, 1},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message left by one case cannot satisfy the check for
        // the next.
        std::string error;
        EXPECT_FALSE(doc.SetValue(c.ref, c.index, c.value, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    EXPECT_FALSE(doc.SetNode(kBnr4, 2, 0, 2800.5, error)) << "an s32 node takes integers";
    EXPECT_FALSE(doc.SetNode(kBnr4, 2, 2, 7000, error)) << "gage 2 has two nodes";
    EXPECT_FALSE(doc.SetNode(kBnr4, 3, 0, 1, error)) << "there is no gage 3";
    // A refused edit must leave neither an undo step nor a changed byte, since edits are made on a
    // copy of the description.
    EXPECT_EQ(doc.UndoDepth(), 0u);
    EXPECT_EQ(doc.bytes(), opened);
}

TEST_F(TuningDocumentTest, EditsAGageNode) {
    OpenDescription();
    std::string error;
    // Node 1 of gage 1 goes from 4 to 2.5. The fraction is allowed because the gage's node type is
    // f32.
    ASSERT_TRUE(doc.SetNode(kBnr4, 1, 1, 2.5, error)) << error;
    EXPECT_EQ(doc.FindGage(kBnr4, 1)->nodes, (std::vector<double>{1, 2.5, 16}));
    EXPECT_EQ(doc.bytes(), Built(Replace(kDescription, "[1, 4, 16]", "[1, 2.5, 16]")));
    // Nodes that no longer ascend still build: the checker says what the engine makes of them.
    ASSERT_TRUE(doc.SetNode(kBnr4, 2, 0, 7000, error)) << error;
    EXPECT_EQ(doc.FindGage(kBnr4, 2)->nodes, (std::vector<double>{7000, 6500}));
}

TEST_F(TuningDocumentTest, SavesADescriptionWithItsComments) {
    OpenDescription();
    std::string error;
    // With no edit made, Save returns before writing, so the file keeps its own layout as well as
    // its contents.
    EXPECT_EQ(doc.Save(false, error), TuningDocument::SaveStatus::kUnchanged);
    EXPECT_EQ(Slurp(dir / "tuning.json"), kDescription);
    ASSERT_TRUE(doc.SetValue(kBnr4, 0, 30, error)) << error;
    ASSERT_EQ(doc.Save(false, error), TuningDocument::SaveStatus::kSaved) << error;
    EXPECT_FALSE(doc.Modified());
    const std::string saved = Slurp(dir / "tuning.json");
    EXPECT_NE(saved.find("kept through edits and saves"), std::string::npos);
    EXPECT_NE(saved.find("\"tuned_4\""), std::string::npos);
    // The builds are compared rather than the texts, because saving prints the JSON anew and may
    // lay it out differently.
    EXPECT_EQ(Built(saved), Built(Replace(kDescription, "[[12, 12]", "[[30, 12]")));
    // Saved again after another edit: what it last wrote is what the file holds.
    ASSERT_TRUE(doc.SetValue(kBnr4, 1, 31, error)) << error;
    EXPECT_EQ(doc.Save(false, error), TuningDocument::SaveStatus::kSaved) << error;
    // Undone past the save: the tuning differs from the file again.
    EXPECT_TRUE(doc.Undo());
    // The file holds 31 at index 1 and the restored version holds 12 there. Its id is no longer
    // the one last saved.
    EXPECT_TRUE(doc.Modified());
}

TEST_F(TuningDocumentTest, SavesAContainerAsTuningBuildWouldBuildTheEditedDescription) {
    Spit(dir / "tuning.bin", Built(kDescription));
    std::string error;
    ASSERT_TRUE(doc.Open(dir / "tuning.bin", error)) << error;
    ASSERT_EQ(doc.format(), TuningDocument::Format::kContainer);
    ASSERT_TRUE(doc.SetValue(kChnr9, 0, 3, error)) << error;
    // Gage 1 is reached through chnr 9 but belongs to the section, and domain 1 uses it too, so
    // the new node also applies to bnr 4.
    ASSERT_TRUE(doc.SetNode(kChnr9, 1, 2, 20, error)) << error;
    ASSERT_EQ(doc.Save(false, error), TuningDocument::SaveStatus::kSaved) << error;
    const std::string edited = Replace(Replace(kDescription, "[0, 1, 4, 5, 8, 9]", "[3, 1, 4, 5, 8, 9]"),
                                       "[1, 4, 16]", "[1, 4, 20]");
    // For a container the built bytes are themselves the file, so they can be compared directly.
    EXPECT_EQ(Slurp(dir / "tuning.bin"), Built(edited));
}

TEST_F(TuningDocumentTest, NeverOverwritesAFileThatChangedSinceItWasRead) {
    OpenDescription();
    std::string error;
    ASSERT_TRUE(doc.SetValue(kBnr4, 0, 30, error)) << error;
    // Only the comment text differs and the tuning is the same. The save must be refused all the
    // same, as the check compares the file's bytes and not their meaning.
    const std::string theirs = Replace(kDescription, "kept through", "changed by someone else in");
    Spit(dir / "tuning.json", theirs);
    EXPECT_EQ(doc.Save(false, error), TuningDocument::SaveStatus::kChangedOnDisk);
    EXPECT_NE(error.find("changed on disk"), std::string::npos) << error;
    EXPECT_EQ(Slurp(dir / "tuning.json"), theirs);
    // The refused save keeps the edit pending, so it can still be saved with overwriting allowed.
    EXPECT_TRUE(doc.Modified());
    // Removed meanwhile: not written either.
    std::filesystem::remove(dir / "tuning.json");
    // A file that cannot be read counts as changed, and the save must not create it again.
    EXPECT_EQ(doc.Save(false, error), TuningDocument::SaveStatus::kChangedOnDisk);
    EXPECT_FALSE(std::filesystem::exists(dir / "tuning.json"));
    // Asked to, it overwrites.
    Spit(dir / "tuning.json", theirs);
    ASSERT_EQ(doc.Save(true, error), TuningDocument::SaveStatus::kSaved) << error;
    EXPECT_EQ(Built(Slurp(dir / "tuning.json")), doc.bytes());
    // A file saved is the file read from then on.
    ASSERT_TRUE(doc.SetValue(kBnr4, 0, 31, error)) << error;
    // Passes without the overwrite flag because the forced save also renewed the remembered file
    // contents.
    EXPECT_EQ(doc.Save(false, error), TuningDocument::SaveStatus::kSaved) << error;
}

TEST_F(TuningDocumentTest, SavesThroughASymbolicLinkIntoTheFileItNames) {
    std::filesystem::create_directories(dir / "real");
    Spit(dir / "real/tuning.json", kDescription);
    std::filesystem::create_symlink(dir / "real/tuning.json", dir / "link.json");
    std::string error;
    ASSERT_TRUE(doc.Open(dir / "link.json", error)) << error;
    // Open resolves the link once, and the document works with the resolved path from then on.
    EXPECT_EQ(doc.path(), std::filesystem::canonical(dir / "real/tuning.json").string());
    ASSERT_TRUE(doc.SetValue(kBnr4, 0, 30, error)) << error;
    ASSERT_EQ(doc.Save(false, error), TuningDocument::SaveStatus::kSaved) << error;
    // An atomic write to the link's own path could put a regular file in its place. Writing to the
    // resolved path leaves the link as it was.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.json"));
    EXPECT_EQ(doc.FindParam(kBnr4)->data[0], 30);
    EXPECT_EQ(Built(Slurp(dir / "real/tuning.json")), doc.bytes());
}

TEST_F(TuningDocumentTest, OpensOnlyWhatTheEngineAccepts) {
    std::string error;
    EXPECT_FALSE(doc.Open(dir / "missing.json", error));
    EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
    // The first "u8" in the description is the type of bnr 4, so that parameter gets a type name
    // the parser does not know.
    Spit(dir / "bad.json", Replace(kDescription, "\"u8\"", "\"u9\""));
    EXPECT_FALSE(doc.Open(dir / "bad.json", error));
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    // The name does not end in ".json", so this is read as a container and fails on that path
    // instead of in the JSON parser.
    Spit(dir / "bad.bin", "UMEB and not a container");
    EXPECT_FALSE(doc.Open(dir / "bad.bin", error));
}

}  // namespace
}  // namespace velmozel::workbench
