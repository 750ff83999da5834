// SPDX-License-Identifier: Apache-2.0
// The io wing: files written whole or not at all, and JSON faults that say where they are.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/file_io.h"
#include "io/json_input.h"
#include "test_files.h"

namespace velmozel::workbench {
namespace {

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
}

TEST(WriteFileAtomically, ReplacesTheFileWhole) {
    TestDir dir;
    std::string error;
    Spit(dir / "out.txt", "the earlier contents, longer than the new");
    ASSERT_TRUE(WriteFileAtomically(dir / "out.txt", "new", error)) << error;
    EXPECT_EQ(Slurp(dir / "out.txt"), "new");
    EXPECT_EQ(Names(dir / ""), std::vector<std::string>{"out.txt"});  // no temporary left
}

TEST(WriteFileAtomically, AFailureLeavesNeitherAPartNorTheTemporary) {
    TestDir dir;
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir / "missing/out.txt", "x", error));
    EXPECT_NE(error.find("missing/out.txt"), std::string::npos) << error;
    // A directory in the way: the temporary is written, the rename fails, and the temporary goes.
    std::filesystem::create_directory(dir / "taken");
    error.clear();
    EXPECT_FALSE(WriteFileAtomically(dir / "taken", "x", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Names(dir / ""), std::vector<std::string>{"taken"});
    EXPECT_TRUE(std::filesystem::is_empty(dir / "taken"));
}

TEST(ReadFile, AMissingFileIsNamed) {
    TestDir dir;
    std::string text, error;
    EXPECT_FALSE(ReadFile(dir / "absent.json", text, error));
    EXPECT_NE(error.find("absent.json"), std::string::npos) << error;
}

TEST(JsonInput, FaultsSayWhere) {
    struct Case {
        const char* text;
        const char* error;  // what the message starts with
    };
    const Case cases[] = {
        {"{\"a\": 1,\n  }", "line 2, column 3: "},
        {"{\"a\": 300}", "a: value 300 is out of range"},
        {"{\"a\": 1, \"b\": 2}", "b: unknown field"},
    };
    for (const Case& c : cases) {
        std::string message;
        try {
            const Json doc = ParseJsonText(c.text);
            JsonObject o(doc, "");
            if (const Json* a = o.Get("a")) ReadInt<uint8_t>(*a, o.PathOf("a"));
            o.Finish();
        } catch (const InputError& e) {
            message = e.what();
        }
        EXPECT_EQ(message.rfind(c.error, 0), 0u) << c.text << " gave: " << message;
    }
}

}  // namespace
}  // namespace velmozel::workbench
