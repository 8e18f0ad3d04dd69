#pragma once

// A request to stop a long load, seen by the loading thread between
// included files, where stopping leaves nothing half read.

#include <atomic>
#include <exception>

namespace common_compiler {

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

}  // namespace common_compiler
