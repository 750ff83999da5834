// SPDX-License-Identifier: Apache-2.0
#pragma once

// A progress bar on standard error for long runs, shown only when standard error is a terminal.

#include <cstdint>

namespace velmozel_tool {

class Progress {
  public:
    // Shown for at least `min_total` steps.
    Progress(int64_t total, int64_t min_total = 200);
    ~Progress();
    void Update(int64_t done);

  private:
    bool shown_;
    int64_t total_;
    int last_percent_ = -1;
};

}  // namespace velmozel_tool
