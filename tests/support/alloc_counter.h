// SPDX-License-Identifier: Apache-2.0
#pragma once

// Heap use of this process, seen through operator new and delete, which this binary replaces.

#include <cstddef>

// Calls of operator new (every form but the aligned ones) since the process started.
size_t HeapAllocations();

// Bytes held by allocations made while a HeapBytesScope is open (their usable sizes), less those of the
// allocations freed while one is open. Counting bytes costs two malloc_usable_size calls per allocation,
// so it is off outside the measurement of engine memory: timed benchmarks only count calls.
long long HeapBytesCounted();
class HeapBytesScope {
  public:
    HeapBytesScope();
    ~HeapBytesScope();
    HeapBytesScope(const HeapBytesScope&) = delete;
    HeapBytesScope& operator=(const HeapBytesScope&) = delete;
};
