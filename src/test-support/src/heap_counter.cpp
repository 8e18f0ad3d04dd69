/*
 * Replaces the global allocation operators so that tests can read live bytes, their peak and the
 * number of blocks allocated. A measurement starts with reset_peak, whose result is the baseline
 * to subtract from a later peak.
 */
#include "test_support/heap_counter.hpp"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};
std::atomic<std::size_t> blocks{0};

}  // namespace

void* operator new(std::size_t size) {
    // malloc may answer a zero size with null, which would look like exhaustion, so one byte is
    // requested instead.
    void* block = std::malloc(std::max<std::size_t>(size, 1));
    if (!block) throw std::bad_alloc();
    ++blocks;
    const std::size_t live = live_bytes += malloc_usable_size(block);
    std::size_t peak = peak_bytes.load();
    // A failed exchange reloads peak, so the loop also ends once another thread has stored a
    // higher one.
    while (live > peak && !peak_bytes.compare_exchange_weak(peak, live)) {
    }
    return block;
}

void operator delete(void* block) noexcept {
    if (!block) return;
    live_bytes -= malloc_usable_size(block);
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

// The non-throwing forms too: left to the runtime, a sanitizer's own
// allocation of them would be freed by the delete above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }

namespace vorrik_utils::testing::heap {

std::size_t reset_peak() noexcept {
    const std::size_t live = live_bytes.load();
    peak_bytes = live;
    return live;
}

std::size_t peak() noexcept { return peak_bytes.load(); }

std::size_t allocations() noexcept { return blocks.load(); }

}  // namespace vorrik_utils::testing::heap
