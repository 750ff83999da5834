#pragma once

// Heap use of this process, seen through operator new and delete, which this binary replaces.

#include <cstddef>

// Calls of operator new (every form but the aligned ones) since the process started.
size_t HeapAllocations();
// Bytes held by live allocations (their usable sizes).
size_t HeapBytesLive();
