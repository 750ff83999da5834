// SPDX-License-Identifier: Apache-2.0
#include "engine/engine_log.h"

#include <string>

#include "engine/logging.h"
#include "tuning/ull2_parser.h"
#include "velmozel/tuning_check.h"

using velmozel::Log;
using velmozel::LogEnabled;
using velmozel::LogLevel;

namespace {

constexpr const char* kTuning = "tuning";

}  // namespace

// Null is tested first, whatever `read` says, because both later paths dereference `tuning`.
void LogTuningVerdict(const xo_binary_data* tuning, bool read) {
    if (tuning == nullptr) {
        if (LogEnabled(LogLevel::kInfo))
            Log(LogLevel::kInfo, kTuning, "no tuning given: built-in defaults apply");
        return;
    }
    if (!read) {
        if (LogEnabled(LogLevel::kError))
            Log(LogLevel::kError, kTuning, velmozel::CheckTuning(*tuning).fault.text);
        return;
    }
    // This gate covers everything below: with warnings off, the info and debug lines are skipped
    // too and the checker is not run.
    if (!LogEnabled(LogLevel::kWarning)) return;
    const velmozel::TuningCheckResult result = velmozel::CheckTuning(*tuning);
    const size_t warnings = result.WarningCount();
    if (warnings > 0) {
        // A count of 1 reads "accepted with 1 warning: ...", a count of 3 "accepted with 3
        // warnings: ...".
        Log(LogLevel::kWarning, kTuning,
            "accepted with " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") +
                ": tuned values the engine cannot use keep their defaults");
    } else if (LogEnabled(LogLevel::kInfo)) {
        Log(LogLevel::kInfo, kTuning, "accepted without warnings");
    }
    // Runs even when the warning count is 0, so notes still come out at debug after a clean
    // verdict.
    for (const velmozel::TuningFinding& f : result.findings) {
        const LogLevel level =
            f.severity == velmozel::TuningFinding::Severity::kWarning ? LogLevel::kInfo : LogLevel::kDebug;
        if (LogEnabled(level)) Log(level, kTuning, f.text);
    }
}

void LogLowLightTable(const ULL2_CPFParser& parser, const xo_binary_data* tuning) {
    // A null tuning is left to LogTuningVerdict, which already reports that the defaults apply.
    if (!parser.default_table || tuning == nullptr) return;
    // `unusable` is both flag and reason text. With it set and warnings off nothing is logged, as
    // the info branch belongs to a null `unusable` only.
    if (parser.unusable != nullptr) {
        if (LogEnabled(LogLevel::kWarning))
            Log(LogLevel::kWarning, "ull2",
                std::string("the low-light record is not read: ") + parser.unusable +
                    "; the default low-light table applies");
    } else if (LogEnabled(LogLevel::kInfo)) {
        Log(LogLevel::kInfo, "ull2",
            "the tuning has no low-light record: the default low-light table applies");
    }
}

void LogReset(const OrlaZelRuntimeParams& rt) {
    // Returns before any string is built, so a reset pays for no formatting when debug is off.
    if (!LogEnabled(LogLevel::kDebug)) return;
    std::string text = "reset: frame " + std::to_string(rt.frame_id) + ", frame use " +
                       std::to_string(static_cast<int>(rt.frame_use)) + ", tuning index " +
                       std::to_string(rt.tuning_index);
    // The size is optional: with 1920x1080 the line ends "tuning index 0, output 1920x1080", with
    // a null resolution it stops at the tuning index.
    if (rt.resolution != nullptr)
        text += ", output " + std::to_string(rt.resolution->output_width) + "x" +
                std::to_string(rt.resolution->output_height);
    Log(LogLevel::kDebug, "engine", text);
}
