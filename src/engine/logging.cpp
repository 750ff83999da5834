// SPDX-License-Identifier: Apache-2.0
#include "engine/logging.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace velmozel {
namespace logging {

std::atomic<int> g_level{kUnread};

namespace {

constexpr LogLevel kDefaultLevel = LogLevel::kError;

struct LevelName {
    LogLevel level;
    const char* name;
};
constexpr LevelName kLevelNames[] = {{LogLevel::kOff, "off"},
                                     {LogLevel::kError, "error"},
                                     {LogLevel::kWarning, "warning"},
                                     {LogLevel::kInfo, "info"},
                                     {LogLevel::kDebug, "debug"}};

// The handler and its user data change together: both are read and written under the mutex, which is never
// held while a handler runs (a handler may take locks of its own, a Python interpreter's say).
struct Sink {
    std::mutex mutex;
    LogHandler handler = nullptr;
    void* user_data = nullptr;
};

Sink& TheSink() {
    static Sink sink;
    return sink;
}

}  // namespace

int LevelFromEnvironment() {
    int level = static_cast<int>(kDefaultLevel);
    const char* text = std::getenv("VELMOZEL_LOG");
    if (text != nullptr && *text != '\0') {
        LogLevel named = kDefaultLevel;
        if (ParseLogLevel(text, named)) {
            level = static_cast<int>(named);
        } else {
            std::fprintf(stderr,
                         "velmozel: warning: engine: VELMOZEL_LOG=%s is not a log level; logging errors\n",
                         text);
        }
    }
    int expected = kUnread;
    // A SetLogLevel that came first (or another thread that read the environment) wins.
    if (!g_level.compare_exchange_strong(expected, level, std::memory_order_relaxed)) return expected;
    return level;
}

}  // namespace logging

void Log(LogLevel level, const char* category, const char* text) {
    LogHandler handler = nullptr;
    void* user_data = nullptr;
    {
        logging::Sink& sink = logging::TheSink();
        std::lock_guard<std::mutex> lock(sink.mutex);
        handler = sink.handler;
        user_data = sink.user_data;
    }
    if (handler != nullptr) {
        handler(level, category, text, user_data);
    } else {
        // One call, so that lines of several threads do not interleave.
        std::fprintf(stderr, "velmozel: %s: %s: %s\n", LogLevelName(level), category, text);
    }
}

void SetLogHandler(LogHandler handler, void* user_data) {
    logging::Sink& sink = logging::TheSink();
    std::lock_guard<std::mutex> lock(sink.mutex);
    sink.handler = handler;
    sink.user_data = user_data;
}

void SetLogLevel(LogLevel level) {
    logging::g_level.store(static_cast<int>(level), std::memory_order_relaxed);
}

LogLevel GetLogLevel() {
    int set = logging::g_level.load(std::memory_order_relaxed);
    if (set == logging::kUnread) set = logging::LevelFromEnvironment();
    return static_cast<LogLevel>(set);
}

const char* LogLevelName(LogLevel level) {
    for (const logging::LevelName& entry : logging::kLevelNames) {
        if (entry.level == level) return entry.name;
    }
    return "unknown";
}

bool ParseLogLevel(const char* name, LogLevel& level) {
    if (name == nullptr) return false;
    for (const logging::LevelName& entry : logging::kLevelNames) {
        if (strcasecmp(name, entry.name) == 0) {
            level = entry.level;
            return true;
        }
    }
    return false;
}

}  // namespace velmozel
