/*
 * Gathers failures from worker threads under a lock and, once they are done, throws them as one
 * exception in selection order.
 */
#include "rararerud_py/parallel/failures.hpp"

#include <algorithm>

namespace rararerud_py::parallel {

namespace {

std::string message_of(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace

void Failures::add(std::size_t position, std::optional<std::uint64_t> world, std::exception_ptr error) {
    const std::lock_guard lock(mutex_);
    failures_.push_back({position, world, std::move(error)});
}

void Failures::raise_if_any() {
    if (failures_.empty()) return;
    // Threads add entries in whatever order they fail; sorting by position makes front() the
    // earliest selected failure. No lock is taken here, so adding must have ended.
    std::ranges::stable_sort(failures_, {}, &Failure::position);
    std::vector<std::uint64_t> worlds;
    worlds.reserve(failures_.size());
    for (const Failure& failure : failures_) {
        if (failure.world) worlds.push_back(*failure.world);
    }
    throw BatchFailure(failures_.front().error, message_of(failures_.front().error), std::move(worlds));
}

}  // namespace rararerud_py::parallel
