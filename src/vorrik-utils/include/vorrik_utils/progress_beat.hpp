#pragma once

// A thread's sign that it is still working inside a long piece of work (a
// frame that builds pipelines on a loaded machine), for another thread whose
// wait is bounded by that progress rather than by a fixed time.

#include <atomic>
#include <cstdint>

namespace vorrik_utils {

/// Makes `counter` what the calling thread's beats count while it lives;
/// scopes do not nest.
class [[nodiscard]] BeatScope {
public:
    explicit BeatScope(std::atomic<std::uint64_t>& counter) noexcept;
    BeatScope(const BeatScope&) = delete;
    BeatScope& operator=(const BeatScope&) = delete;
    ~BeatScope();
};

/// Counts one beat of the calling thread's work; does nothing outside a
/// `BeatScope`. One relaxed add: cheap enough for every system of a frame.
void beat() noexcept;

}  // namespace vorrik_utils
