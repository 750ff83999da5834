// SPDX-License-Identifier: Apache-2.0
#pragma once

/// @file
/// What the engine reports at run time: a refused or degraded tuning, a low-light table on its defaults, a
/// debug dump that cannot be written, and (at debug level) each reset.
///
/// The log is process-wide. Without a handler, messages go to standard error, one line each
/// (`velmozel: warning: tuning: ...`), at the level the environment variable `VELMOZEL_LOG` names (`off`,
/// `error`, `warning`, `info`, `debug`; default `error`). A camera stack routes them into its own log:
///
///   void ToMyLog(velmozel::LogLevel level, const char* category, const char* message, void* user) {
///       static_cast<MyLog*>(user)->Write(velmozel::LogLevelName(level), category, message);
///   }
///   velmozel::SetLogHandler(&ToMyLog, &my_log);
///   velmozel::SetLogLevel(velmozel::LogLevel::kInfo);
///
/// The handler is called from the thread of whichever engine logs, possibly from several threads at once:
/// it must be thread-safe, and it must not call back into the engine that logs. When nothing is logged the
/// frame path pays one relaxed atomic load per check: no allocation, no lock.
///
/// Each library (libVelmoZel, libVelmoZelVek) has its own log: a process that loads both sets the handler
/// and the level in each.

#include "velmozel/export.h"

namespace velmozel {

/// How much a message matters, most important first. A message is logged when its level is at most the
/// level set; kOff logs nothing.
enum class LogLevel : int {
    kOff = 0,      ///< as a level set: nothing is logged; never the level of a message
    kError = 1,    ///< the engine cannot do what it was asked: a refused tuning, say
    kWarning = 2,  ///< the engine goes on with less: tuned values left on their defaults, say
    kInfo = 3,     ///< details of a warning: each finding of a degraded tuning
    kDebug = 4,    ///< what a developer follows: each reset
};

/// Receives one message. `category` names the part of the engine (`tuning`, `ull2`, `dump`, `engine`);
/// `message` is one line without its newline. Both strings are valid only during the call.
using LogHandler = void (*)(LogLevel level, const char* category, const char* message, void* user_data);

/// Sends every later message to `handler` with `user_data`; a null handler restores standard error. A call
/// already under way on another thread may still reach the previous handler.
VELMOZEL_API void SetLogHandler(LogHandler handler, void* user_data);

/// Logs the messages of `level` and above from now on, whichever the sink; overrides `VELMOZEL_LOG`.
VELMOZEL_API void SetLogLevel(LogLevel level);

/// The level in force: the last SetLogLevel, else the one `VELMOZEL_LOG` names, else kError.
VELMOZEL_API LogLevel GetLogLevel();

/// The level's name as `VELMOZEL_LOG` spells it (`off`, `error`, `warning`, `info`, `debug`).
VELMOZEL_API const char* LogLevelName(LogLevel level);

/// Reads a level name as `VELMOZEL_LOG` spells it; false (and `level` unchanged) for any other text.
VELMOZEL_API bool ParseLogLevel(const char* name, LogLevel& level);

}  // namespace velmozel
