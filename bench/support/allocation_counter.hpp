#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

namespace bench {

/// Number of global allocations made by this thread so far.
std::size_t allocations() noexcept;

/// Number of global allocations made by every thread so far.
std::size_t allocations_on_every_thread() noexcept;

/// Bytes the process holds through `operator new` now, counted as the
/// allocator's usable sizes.
std::size_t live_heap_bytes() noexcept;

/// Restarts the peak from the bytes held now, and returns them.
std::size_t reset_peak_heap_bytes() noexcept;

/// The most bytes held at once since the last `reset_peak_heap_bytes`.
std::size_t peak_heap_bytes() noexcept;

/// The process's peak resident memory so far, in MiB.
double peak_resident_mib() noexcept;

/// Runs `body` once and returns how many allocations it made on this thread.
template <class Body>
std::size_t count_allocations(Body&& body) {
    const std::size_t before = allocations();
    body();
    return allocations() - before;
}

/// Runs `body` once and returns how many allocations the process made
/// meanwhile, on whichever thread: for bodies that hand work to the pool.
template <class Body>
std::size_t count_allocations_on_every_thread(Body&& body) {
    const std::size_t before = allocations_on_every_thread();
    body();
    return allocations_on_every_thread() - before;
}

/// Publishes the allocations of one warmed-up call as a benchmark counter.
template <class Body>
void report_allocations(benchmark::State& state, Body&& body) {
    state.counters["allocs_per_call"] = static_cast<double>(count_allocations(body));
}

}  // namespace bench
