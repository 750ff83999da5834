// SPDX-License-Identifier: Apache-2.0
#include "support/alloc_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Replaces global operator new and delete with malloc and free so that heap use can be measured.
// Every replaced form goes through Allocate or Release, which share these counters; calls are
// always counted, bytes only while a flag is set. Relaxed order is enough, since the counters
// publish no other data.
std::atomic<size_t> g_allocations{0};
std::atomic<bool> g_count_bytes{false};
std::atomic<long long> g_bytes_counted{0};

void* Allocate(size_t size) {
    // malloc(0) may return null, which operator new would report as a failure.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) return nullptr;
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_count_bytes.load(std::memory_order_relaxed))
        g_bytes_counted.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

void Release(void* p) {
    if (p == nullptr) return;
    // The size must be read before free. A block allocated before counting began is still
    // subtracted here, so the total can go negative and is signed.
    if (g_count_bytes.load(std::memory_order_relaxed))
        g_bytes_counted.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

size_t HeapAllocations() {
    return g_allocations.load(std::memory_order_relaxed);
}

long long HeapBytesCounted() {
    return g_bytes_counted.load(std::memory_order_relaxed);
}

HeapBytesScope::HeapBytesScope() {
    g_count_bytes.store(true, std::memory_order_relaxed);
}

HeapBytesScope::~HeapBytesScope() {
    // The flag holds no depth: closing an inner scope also stops counting for an outer one.
    g_count_bytes.store(false, std::memory_order_relaxed);
}

void* operator new(size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p);
}
