// SPDX-License-Identifier: Apache-2.0
// The replay wing: the dumps a run writes read back as a recording, and replaying it with the scene that
// ran reproduces every recorded record.

#include "replay/replay.h"

#include <gtest/gtest.h>

#include <string>

#include "replay/recording.h"
#include "run/run_dumps.h"
#include "run/session.h"
#include "test_files.h"

namespace velmozel::workbench {
namespace {

// Runs a session's scene, dumps the records of each frame call, reads the dumps back as a
// recording and replays it against the same scene. The order matters: the session is opened before
// the play starts, and the dumps are complete before they are read. The frame count from the play
// is the yardstick for the later checks.
TEST(Replay, ARunsDumpsReplayAsTheyRan) {
    TestDir dir;
    std::string error;
    Session session;
    ASSERT_TRUE(session.Open(SessionOptions{}, error)) << error;  // the built-in scene
    ASSERT_TRUE(PrepareDumpDirectory(dir / "dumps", error)) << error;
    const std::string prefix = dir / "dumps/ZelDump";
    ScenePlay play;
    ASSERT_TRUE(session.Start(play, std::nullopt, error)) << error;
    int frames = 0;
    bool written = true;
    play.Play([&](int64_t, const Call& c, const CallRecords& rts) {
        if (c.kind != CallKind::kFrame) return true;
        // The counter numbers the dumps from 0, which is why the recording's frame ids are later
        // expected to equal their positions.
        written = WriteFrameDumps(play.driver(), rts, frames++, prefix, error);
        return written;
    });
    ASSERT_TRUE(written) << error;
    ASSERT_GT(frames, 1);

    Recording recording;
    ASSERT_TRUE(ReadRecording(prefix, std::nullopt, recording, error)) << error;
    EXPECT_EQ(recording.sets.size(), static_cast<size_t>(frames));
    EXPECT_TRUE(recording.unreadable.empty());
    ASSERT_EQ(recording.pipes(), 1);
    for (size_t i = 0; i < recording.sets.size(); ++i) EXPECT_EQ(recording.sets[i].frame_id(), int64_t(i));

    ReplaySources sources;
    sources.scene = session.scene();
    ReplayResult result;
    ASSERT_TRUE(Replay(recording, sources, ChoosePipeVersions(recording, sources, std::nullopt), nullptr,
                       result, error))
        << error;
    // With one pipe there is one record to compare per frame, so both totals equal the frame
    // count.
    EXPECT_EQ(result.compared, frames);
    EXPECT_EQ(result.reproduced, frames);
    EXPECT_EQ(result.faulty, 0);
}

}  // namespace
}  // namespace velmozel::workbench
