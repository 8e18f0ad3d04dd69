/*
 * Replaces the global `operator new` and `operator delete` so that each call passes through
 * `allocate` or `release`, which keep the totals the `bench` functions read. Sizes come from
 * `malloc_usable_size` on both paths, so a block takes off exactly what it added. The shared
 * totals are relaxed atomics: they are plain numbers and order no other memory.
 */
#include "allocation_counter.hpp"

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Counts up only; frees leave it alone, so callers work with differences.
thread_local std::size_t thread_allocations = 0;
std::atomic<std::size_t> process_allocations{0};
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

// `fetch_add` returns the old total, hence the added `size`. A failed exchange reloads `peak`:
// with live 300 and peak 200, another thread storing 350 ends the loop and keeps 350.
void note_allocated(void* p) {
    const std::size_t size = malloc_usable_size(p);
    const std::size_t live = live_bytes.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
    while (live > peak && !peak_bytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    // The size has to be read before `free`, while the block is still valid.
    live_bytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

void* allocate(std::size_t size, std::size_t alignment) {
    ++thread_allocations;
    process_allocations.fetch_add(1, std::memory_order_relaxed);
    // `malloc(0)` may return null, which `operator new` must not.
    if (size == 0) size = 1;
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size);
    if (!p) throw std::bad_alloc();
    note_allocated(p);
    return p;
}
}  // namespace

namespace bench {
std::size_t allocations() noexcept { return thread_allocations; }
std::size_t allocations_on_every_thread() noexcept { return process_allocations.load(std::memory_order_relaxed); }
std::size_t live_heap_bytes() noexcept { return live_bytes.load(std::memory_order_relaxed); }
std::size_t reset_peak_heap_bytes() noexcept {
    const std::size_t live = live_heap_bytes();
    // Starts from the live bytes, not zero, so the peak doesn't read below what is already held.
    peak_bytes.store(live, std::memory_order_relaxed);
    return live;
}
std::size_t peak_heap_bytes() noexcept { return peak_bytes.load(std::memory_order_relaxed); }
double peak_resident_mib() noexcept {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives `ru_maxrss` in KiB. `reset_peak_heap_bytes` has no effect on it.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
}  // namespace bench

void* operator new(std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate(size, static_cast<std::size_t>(a)); }
// Size and alignment arguments are ignored throughout, since `free` takes blocks from `malloc` and
// `aligned_alloc` alike.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
