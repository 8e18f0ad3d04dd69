#pragma once

// The failed worlds of one batched call, gathered from every leaf. Touched
// only when a world fails, so a call that succeeds allocates nothing here.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rararerud_py::parallel {

/// Worlds whose kernel threw; every other world of the call ran. `first()`
/// is the error of the first failing world in selection order, and `what()`
/// is its message unchanged.
class BatchFailure : public std::exception {
public:
    BatchFailure(std::exception_ptr first, std::string message, std::vector<std::uint64_t> worlds)
        : first_(std::move(first)), message_(std::move(message)), worlds_(std::move(worlds)) {}

    const char* what() const noexcept override { return message_.c_str(); }
    const std::exception_ptr& first() const noexcept { return first_; }
    /// Batch indices of the failed worlds, in selection order.
    const std::vector<std::uint64_t>& worlds() const noexcept { return worlds_; }

private:
    std::exception_ptr first_;
    std::string message_;
    std::vector<std::uint64_t> worlds_;
};

class Failures {
public:
    /// Records that the world at selection `position` (batch index `world`)
    /// failed; a leaf that failed before any world is recorded without one.
    void add(std::size_t position, std::optional<std::uint64_t> world, std::exception_ptr error);
    /// Throws `BatchFailure` if any world failed.
    void raise_if_any();

private:
    struct Failure {
        std::size_t position;
        std::optional<std::uint64_t> world;
        std::exception_ptr error;
    };

    std::mutex mutex_;
    std::vector<Failure> failures_;
};

}  // namespace rararerud_py::parallel
