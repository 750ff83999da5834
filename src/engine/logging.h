// SPDX-License-Identifier: Apache-2.0
#pragma once

// The engine's side of the log (velmozel/log.h): a check that costs one relaxed atomic load, and the call
// that formats nothing itself and hands one message to the handler or to standard error.
//
//   if (velmozel::LogEnabled(velmozel::LogLevel::kWarning))
//       velmozel::Log(velmozel::LogLevel::kWarning, "tuning", BuildTheText());
//
// Build the text only after the check: the frame path must not allocate when nothing is logged.

#include <atomic>
#include <string>

#include "velmozel/log.h"

namespace velmozel {
namespace logging {

// The level in force, as an int; kUnread until the first check or SetLogLevel.
constexpr int kUnread = -1;
extern std::atomic<int> g_level;

// Reads VELMOZEL_LOG once and installs its level unless SetLogLevel came first; returns the level in force.
int LevelFromEnvironment();

}  // namespace logging

// True when a message of `level` would be logged.
inline bool LogEnabled(LogLevel level) {
    int set = logging::g_level.load(std::memory_order_relaxed);
    if (set == logging::kUnread) set = logging::LevelFromEnvironment();
    return static_cast<int>(level) <= set;
}

// Hands one message to the handler, or writes it to standard error; callers check LogEnabled first.
void Log(LogLevel level, const char* category, const char* text);
inline void Log(LogLevel level, const char* category, const std::string& text) {
    Log(level, category, text.c_str());
}

}  // namespace velmozel
