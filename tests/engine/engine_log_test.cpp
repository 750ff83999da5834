// SPDX-License-Identifier: Apache-2.0
// What an engine logs about itself: its tuning's verdict in the checker's own words, a low-light table on its
// default, and each reset; nothing below the level set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/velmozel_impl.h"
#include "support/log_recorder.h"
#include "support/runtime_builder.h"
#include "tuning/writer.h"
#include "velmozel/tuning_check.h"

namespace {

using namespace velmozel::tuning;
using velmozel::LogLevel;

// XNR3 parameter 0 over domain 1; with `degraded`, parameter 1 names a domain the section does not have.
CpfRecord Xnr3Record(bool degraded) {
    Section s;
    // The lists are linked by ids: domain 1 refers to gage 1, whose nodes are 1.0 and 8.0, and the
    // parameter refers to domain 1.
    s.gages = {{1, 0, NodeType_f32, {1.0, 8.0}}};
    s.domains = {{1, {1}}};
    s.records = {{Blocks_XNR3, {{0, Type_u16, 0, 1, {1}, {77, 77}}}}};
    // The section's only domain has id 1, so id 7 cannot be resolved. The checker still accepts
    // the blob and reports this one parameter as a warning.
    if (degraded) s.records[0].params.push_back({1, Type_u16, 0, 7, {1}, {88, 88}});
    CpfRecord cpf;
    cpf.sections = {s};
    cpf.use = {{0, 0}};
    return cpf;
}

std::vector<LogMessage> Construct(const std::vector<char>& blob, LogLevel level) {
    // The recorder has to exist before the engine, since the tuning is judged, and its verdict
    // logged, during construction.
    LogRecorder log(level);
    RuntimeBuilder b;
    // Only points at the caller's bytes, so the blob must stay alive until the engine is built.
    const xo_binary_data data{blob.data(), static_cast<uint32_t>(blob.size())};
    VelmoZelImpl engine(nullptr, nullptr, &data, b.Typical(), 0, 0);
    std::vector<LogMessage> messages;
    for (LogMessage& m : log.Take()) {
        if (m.category != "engine") messages.push_back(m);  // the reset at construction
    }
    return messages;
}

// Used as failure text: it shows messages of every category, including those a test has filtered
// out.
std::string Joined(const std::vector<LogMessage>& messages) {
    std::string all;
    for (const LogMessage& m : messages)
        all += std::string(velmozel::LogLevelName(m.level)) + " " + m.category + ": " + m.text + "\n";
    return all;
}

TEST(EngineLog, TheTuningsVerdictIsLoggedInTheCheckersWords) {
    const std::vector<char> sound = BuildContainer(Xnr3Record(false));
    const std::vector<char> degraded = BuildContainer(Xnr3Record(true));
    // Seven bytes short at the end, which is enough for the checker to refuse the whole container.
    const std::vector<char> truncated(sound.begin(), sound.end() - 7);
    // The expected texts come from running the checker on the same bytes, so rewording a fault or
    // finding needs no change here. The summary line for a degraded blob is spelled out below and
    // does.
    const velmozel::TuningCheckResult refusal = velmozel::CheckTuning(truncated.data(), truncated.size());
    const velmozel::TuningCheckResult degradation = velmozel::CheckTuning(degraded.data(), degraded.size());
    ASSERT_FALSE(refusal.accepted);
    // Stops the test unless there is exactly one warning; the index into the findings relies on
    // it.
    ASSERT_EQ(degradation.WarningCount(), 1u);
    const std::string finding = degradation.findings[0].text;

    struct Case {
        const char* name;
        const std::vector<char>& blob;
        LogLevel level;
        std::vector<std::pair<LogLevel, std::string>> expected;  // level and text, in order
    };
    // The same blob appears at neighbouring levels to find where each message starts. The degraded
    // one logs nothing at kError, its summary at kWarning, and the summary followed by the finding
    // at kInfo. A refusal is an error, so only kOff silences it.
    const Case cases[] = {
        {"refused, at the default level",
         truncated,
         LogLevel::kError,
         {{LogLevel::kError, refusal.fault.text}}},
        {"refused, logging off", truncated, LogLevel::kOff, {}},
        {"degraded, errors only", degraded, LogLevel::kError, {}},
        {"degraded, warnings",
         degraded,
         LogLevel::kWarning,
         {{LogLevel::kWarning,
           "accepted with 1 warning: tuned values the engine cannot use keep their defaults"}}},
        {"degraded, details",
         degraded,
         LogLevel::kInfo,
         {{LogLevel::kWarning,
           "accepted with 1 warning: tuned values the engine cannot use keep their defaults"},
          {LogLevel::kInfo, finding}}},
        {"sound, warnings", sound, LogLevel::kWarning, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own recorder and engine, so no message carries over.
        std::vector<LogMessage> messages = Construct(c.blob, c.level);
        std::vector<std::pair<LogLevel, std::string>> got;
        for (const LogMessage& m : messages) {
            if (m.category == "tuning") got.push_back({m.level, m.text});
        }
        EXPECT_EQ(got, c.expected) << Joined(messages);
    }
    // Agreement with the checker alone would also hold for empty texts. These two checks require
    // the refusal to give a byte position and the finding to name the id 7 set above.
    EXPECT_NE(refusal.fault.text.find("refused: byte "), std::string::npos) << refusal.fault.text;
    EXPECT_NE(finding.find("domain id 7 names no domain"), std::string::npos) << finding;
}

TEST(EngineLog, AnUnusableLowLightRecordIsAWarningOfTheVekLibrary) {
    Container c;
    // The low-light record goes first because a container that ends in one is not read at all, as
    // engine_tuning_test.cpp shows.
    c.records = {Ull2Record{}, Xnr3Record(false)};  // a ULL2 table without entries
    const std::vector<LogMessage> messages = Construct(BuildContainer(c), LogLevel::kWarning);
    std::vector<std::string> ull2;
    for (const LogMessage& m : messages) {
        if (m.category == "ull2")
            ull2.push_back(std::string(velmozel::LogLevelName(m.level)) + ": " + m.text);
    }
#if VELMOZEL_VEK
    // The library that uses the record logs one warning and goes on with its default table; the
    // other logs nothing under this category.
    EXPECT_EQ(ull2, std::vector<std::string>{"warning: the low-light record is not read: the table has no "
                                             "entries; the default low-light table applies"})
        << Joined(messages);
#else
    EXPECT_TRUE(ull2.empty()) << Joined(messages);
#endif
}

TEST(EngineLog, EachResetIsLoggedAtDebug) {
    RuntimeBuilder b;
    // Built before any recorder exists, so the reset at construction is not among the messages
    // checked.
    VelmoZelImpl engine(nullptr, nullptr, nullptr, b.Typical(), 0, 0);
    OrlaZelRuntimeParams rt = b.Typical();
    rt.frame_id = 42;
    {
        // The same two calls run at kInfo first, where the debug message must stay out. The scope
        // ends this recorder before the kDebug one starts.
        LogRecorder log(LogLevel::kInfo);
        engine.Reset(rt);
        engine.Run(rt);
        EXPECT_TRUE(log.Take().empty());
    }
    LogRecorder log(LogLevel::kDebug);
    engine.Reset(rt);
    engine.Run(rt);
    const std::vector<LogMessage> messages = log.Take();
    // One message for two calls: Reset logs and Run does not.
    ASSERT_EQ(messages.size(), 1u) << Joined(messages);
    EXPECT_EQ(messages[0].level, LogLevel::kDebug);
    EXPECT_EQ(messages[0].category, "engine");
    // Frame 42 is the id set above, which ties the text to the record passed to Reset; the
    // remaining values come from the typical record.
    EXPECT_EQ(messages[0].text, "reset: frame 42, frame use 0, tuning index 0, output 1920x1080");
}

TEST(EngineLog, LevelNamesReadBackAndOthersAreRefused) {
    for (LogLevel level :
         {LogLevel::kOff, LogLevel::kError, LogLevel::kWarning, LogLevel::kInfo, LogLevel::kDebug}) {
        LogLevel read = LogLevel::kOff;
        EXPECT_TRUE(velmozel::ParseLogLevel(velmozel::LogLevelName(level), read));
        EXPECT_EQ(read, level);
    }
    LogLevel unchanged = LogLevel::kInfo;
    // A name has to match in full: "warn" is refused although "warning" is a level, and so is a
    // number.
    for (const char* name : {"", "verbose", "warn", "3"})
        EXPECT_FALSE(velmozel::ParseLogLevel(name, unchanged)) << name;
    EXPECT_FALSE(velmozel::ParseLogLevel(nullptr, unchanged));
    // A refused name leaves the output as it was, so a caller can preset a fallback level.
    EXPECT_EQ(unchanged, LogLevel::kInfo);
}

}  // namespace
