// SPDX-License-Identifier: Apache-2.0
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace velmozel_tool {

// Draws a one-line bar on standard error, redrawn in place with a carriage return; whether it
// shows is fixed at construction, and the destructor blanks the line only after something was
// drawn.
Progress::Progress(int64_t total, int64_t min_total)
    : shown_(total >= min_total && isatty(STDERR_FILENO) != 0), total_(total) {}

Progress::~Progress() {
    if (shown_ && last_percent_ >= 0) std::fprintf(stderr, "\r%60s\r", "");
}

void Progress::Update(int64_t done) {
    if (!shown_ || total_ <= 0) return;
    const int percent = static_cast<int>(done * 100 / total_);
    // Redraws only when the whole percent changes: with 1000 steps, 10 to 19 all give 1.
    if (percent == last_percent_) return;
    last_percent_ = percent;
    const int width = 30;
    const int filled = percent * width / 100;
    std::fprintf(stderr, "\r[%s%s] %3d%%  frame %lld of %lld",
                 std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(width - filled), '.').c_str(), percent,
                 static_cast<long long>(done), static_cast<long long>(total_));
    std::fflush(stderr);
}

}  // namespace velmozel_tool
