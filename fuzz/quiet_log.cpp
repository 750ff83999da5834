// SPDX-License-Identifier: Apache-2.0
// Every fuzz target starts with the engine's log off: most inputs are tuning the engine refuses or degrades,
// and logging each of them would fill the fuzzer's log and take its time. What the targets check is
// unchanged.

#include "velmozel/log.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    velmozel::SetLogLevel(velmozel::LogLevel::kOff);
    return 0;
}
