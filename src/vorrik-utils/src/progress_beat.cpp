/*
 * Lets code bump a counter that a scope on the same thread has installed, and does nothing while
 * none is.
 */
#include "vorrik_utils/progress_beat.hpp"

namespace vorrik_utils {

namespace {

thread_local std::atomic<std::uint64_t>* beats = nullptr;

}  // namespace

// Only the address is kept, so the counter must outlive the scope.
BeatScope::BeatScope(std::atomic<std::uint64_t>& counter) noexcept { beats = &counter; }

BeatScope::~BeatScope() { beats = nullptr; }

void beat() noexcept {
    if (beats != nullptr) beats->fetch_add(1, std::memory_order_relaxed);
}

}  // namespace vorrik_utils
