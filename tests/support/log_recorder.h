// SPDX-License-Identifier: Apache-2.0
#pragma once

// Installs a log handler that keeps every message, for as long as it lives; then restores standard error and
// the level the environment names.

#include <mutex>
#include <string>
#include <vector>

#include "velmozel/log.h"

struct LogMessage {
    velmozel::LogLevel level;
    std::string category;
    std::string text;
};

class LogRecorder {
  public:
    explicit LogRecorder(velmozel::LogLevel level) : previous_(velmozel::GetLogLevel()) {
        velmozel::SetLogHandler(&LogRecorder::Receive, this);
        velmozel::SetLogLevel(level);
    }
    ~LogRecorder() {
        velmozel::SetLogHandler(nullptr, nullptr);
        velmozel::SetLogLevel(previous_);
    }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // The messages so far, and forgets them.
    std::vector<LogMessage> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<LogMessage> taken;
        taken.swap(messages_);
        return taken;
    }

  private:
    static void Receive(velmozel::LogLevel level, const char* category, const char* text, void* user) {
        auto* self = static_cast<LogRecorder*>(user);
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->messages_.push_back({level, category, text});
    }

    velmozel::LogLevel previous_;
    std::mutex mutex_;
    std::vector<LogMessage> messages_;
};
