// SPDX-License-Identifier: Apache-2.0
// Runtime records from fuzz bytes, driven through construction, Run and Reset (runtime_input.h).

#include <cstddef>
#include <cstdint>

#include "runtime_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ISPPipe* const none[2] = {nullptr, nullptr};
    PlayRuntimeInput(data, size, none);
    return 0;
}
