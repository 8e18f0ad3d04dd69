#pragma once

// A request to stop a long load, seen by the loading thread at its clean
// stopping points: between included files and meshes, and every so many
// items of the long loops of mesh decoding, cooking and decomposition.

#include <atomic>
#include <cstdint>
#include <exception>

namespace vorrik_utils {

/// Thrown by `check_interrupt` once the calling thread's load was asked to
/// stop.
class Interrupted : public std::exception {
public:
    const char* what() const noexcept override { return "load interrupted"; }
};

/// Makes `flag` the stop request of the calling thread's loads while it
/// lives; scopes do not nest.
class [[nodiscard]] InterruptScope {
public:
    explicit InterruptScope(const std::atomic<bool>& flag) noexcept;
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
    ~InterruptScope();
};

/// Throws `Interrupted` when the calling thread's stop request is set; does
/// nothing outside an `InterruptScope`.
void check_interrupt();

/// Items of a long loop between two looks at the stop request: a look is
/// one relaxed load, but loops of millions of items need not make millions.
inline constexpr std::uint64_t kInterruptEvery = std::uint64_t{1} << 14;

/// `check_interrupt` on every `kInterruptEvery`-th item of a loop.
inline void check_interrupt_at(std::uint64_t item) {
    if (item % kInterruptEvery == 0) check_interrupt();
}

}  // namespace vorrik_utils
