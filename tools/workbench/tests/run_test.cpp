// SPDX-License-Identifier: Apache-2.0
// The run wing: the session set-up every front end shares, its pipes, the library's say before the tuning
// is read, and a play that starts from it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "run/engine_driver.h"
#include "run/session.h"
#include "test_files.h"

namespace velmozel::workbench {
namespace {

TEST(Session, PipesAreAskedElseTheScenesElseTheDefault) {
    struct Case {
        const char* engine;  // the scene's "engine" part
        std::optional<int> asked;
        int pipes;
    };
    const Case cases[] = {
        {"{}", std::nullopt, kDefaultPipes},
        {"{}", 2, 2},
        {R"({"pipes": 2, "pipe_version": [1, 1]})", std::nullopt, 2},
        {R"({"pipes": 2, "pipe_version": [1, 1]})", 1, 1},
    };
    for (const Case& c : cases) {
        SessionOptions options;
        options.scene_text = std::string(R"({"engine": )") + c.engine + R"(, "frames": [{}]})";
        options.pipes = c.asked;
        Session session;
        std::string error;
        ASSERT_TRUE(session.Open(options, error)) << c.engine << ": " << error;
        EXPECT_EQ(session.pipes(), c.pipes) << c.engine;
        EXPECT_EQ(session.tuning(), nullptr);  // the built-in defaults
    }
    EXPECT_EQ(kDefaultPipes, 1);
}

TEST(Session, TheLibrarySeesThePipesBeforeTheTuningIsRead) {
    TestDir dir;
    SessionOptions options;
    options.pipes = 2;
    options.pipe_version = 1;
    options.tuning_path = dir / "absent.bin";
    int seen = 0;
    options.library = [&](int pipes, std::string& error) {
        seen = pipes;
        error = "not on this library";
        return false;
    };
    Session session;
    std::string error;
    EXPECT_FALSE(session.Open(options, error));
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(error, "not on this library");  // not the missing tuning file
    EXPECT_EQ(session.scene().engine.pipe_version[1], 1);

    options.library = nullptr;
    error.clear();
    EXPECT_FALSE(session.Open(options, error));
    EXPECT_NE(error.find("absent.bin"), std::string::npos) << error;
}

TEST(Session, StartsThePlayOnItsTuning) {
    std::string error;
    SessionOptions options;  // the built-in scene
    options.tuning_path = std::string(VELMOZEL_SOURCE_DIR) + "/examples/tuning.json";
    Session session;
    ASSERT_FALSE(session.Open(options, error));  // a description is no container
    EXPECT_FALSE(error.empty());

    options.tuning_path.clear();
    ASSERT_TRUE(session.Open(options, error)) << error;
    ScenePlay play;
    ASSERT_TRUE(session.Start(play, 2, error)) << error;
    EXPECT_EQ(play.TotalFrames(), 2);
    EXPECT_EQ(play.driver().pipes(), kDefaultPipes);
    int64_t frames = 0;
    play.Play([&](int64_t, const Call& c, const CallRecords&) {
        frames += c.kind == CallKind::kFrame;
        return true;
    });
    EXPECT_EQ(frames, 2);
}

}  // namespace
}  // namespace velmozel::workbench
