#pragma once

// The one fork-join runtime of the batched Python calls: the selected
// worlds, with the per-world parts that travel beside them, are halved
// recursively into leaves, and each leaf walks its worlds on one thread of
// the shared worker pool. A leaf is numbered by the first of the split
// budget's slots it covers and runs first on the worker of that slot, so
// the worlds of one leaf meet the same worker (and its caches) call after
// call; a worker done with its own leaf takes whole leaves left by others.
// A world whose kernel throws is recorded and the other worlds still run;
// the call then throws `BatchFailure`.
//
// A kernel is called as `kernel(world, items...)`, or, when it offers
// `leaf(first, count)`, as `kernel(scope, world, items...)` with the scope
// that `leaf` made once for its leaf (for example one step scratch).

#include "rararerud_py/parallel/failures.hpp"
#include "rararerud_py/parallel/parts.hpp"

#include <vorrik_utils/thread_pool.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <tuple>
#include <utility>

namespace rararerud_py::parallel {

/// Where a task of `count` items and split budget `budget` is cut.
constexpr std::size_t split_point(std::size_t count, std::size_t budget) noexcept {
    return count * (budget / 2) / budget;
}

namespace detail {

template <class Kernel>
concept HasLeafScope = requires(const Kernel& kernel) { kernel.leaf(std::size_t{}, std::size_t{}); };

struct NoScope {};

template <class Part>
void check_chunk(const Part& part) {
    if (part.chunk_size() == 0) vorrik_utils::panic("chunk size must be non-zero");
}

template <class Kernel, class View, class... Parts>
void run_leaf(const Kernel& kernel, Failures& failures, std::size_t first, std::size_t count, const View& view,
              const Parts&... parts) {
    try {
        (check_chunk(parts), ...);
        auto scope = [&] {
            if constexpr (HasLeafScope<Kernel>) return kernel.leaf(first, count);
            else return NoScope{};
        }();
        for (std::size_t i = 0; i < count; ++i) {
            try {
                if constexpr (HasLeafScope<Kernel>) kernel(scope, view.world(i), parts.item(i)...);
                else kernel(view.world(i), parts.item(i)...);
            } catch (...) {
                failures.add(first + i, view.world_index(i), std::current_exception());
            }
        }
    } catch (...) {
        // Nothing of the leaf ran: every world of it failed with this error.
        const std::exception_ptr error = std::current_exception();
        if (count == 0) failures.add(first, std::nullopt, error);
        for (std::size_t i = 0; i < count; ++i) failures.add(first + i, view.world_index(i), error);
    }
}

/// Runs the leaf of the recursive halving whose slot range, among the
/// `budget` slots of this task, starts at `slot`; a slot inside a leaf's
/// range that is not its first runs nothing.
template <class Kernel, class View, class... Parts>
void run_slot(const Kernel& kernel, Failures& failures, std::size_t budget, std::size_t slot, std::size_t first,
              const View& view, const Parts&... parts) {
    const std::size_t count = std::min({view.len(), parts.len()...});
    if (budget < 2 || count < 2) {
        if (slot == 0) run_leaf(kernel, failures, first, count, view, parts...);
        return;
    }
    const std::size_t mid = split_point(count, budget);
    const std::size_t left = budget / 2;
    const auto views = view.split_at(mid);
    const auto halves = std::make_tuple(parts.split_at(mid)...);
    std::apply(
        [&](const auto&... h) {
            if (slot < left) run_slot(kernel, failures, left, slot, first, views.first, h.first...);
            else run_slot(kernel, failures, budget - left, slot - left, first + mid, views.second, h.second...);
        },
        halves);
}

template <class Part>
void check_inner_lengths(const Part&) {}

template <class... Inner>
void check_inner_lengths(const Zip<Inner...>& zip);

inline void check_equal(std::size_t left, std::size_t right) {
    if (left != right) vorrik_utils::panic("ParallelZip: inconsistent length (left: {}, right: {})", left, right);
}

template <class... Inner>
void check_inner_lengths(const Zip<Inner...>& zip) {
    std::apply(
        [](const auto& head, const auto&... rest) {
            check_inner_lengths(head);
            (check_inner_lengths(rest), ...);
            (check_equal(head.len(), rest.len()), ...);
        },
        zip.parts());
}

}  // namespace detail

/// Checks that every part has one item per world of `view`, in member
/// order, before anything runs.
template <class View, class... Parts>
void check_lengths(const View& view, const Parts&... parts) {
    (detail::check_inner_lengths(parts), ...);
    (detail::check_equal(view.len(), parts.len()), ...);
}

/// Runs `kernel` over `view` and its parts inside the shared pool with split
/// budget `budget`; throws `BatchFailure` when a world failed.
template <class Kernel, class View, class... Parts>
void run_with_budget(const Kernel& kernel, std::size_t budget, const View& view, const Parts&... parts) {
    check_lengths(view, parts...);
    Failures failures;
    const std::size_t slots = std::max<std::size_t>(budget, 1);
    vorrik_utils::thread_pool::parallel_for_by_share(0, slots, 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t slot = first; slot < last; ++slot) detail::run_slot(kernel, failures, slots, slot, 0, view, parts...);
    });
    failures.raise_if_any();
}

/// Runs `kernel` over the worlds of `view` and their parts, split over the
/// shared pool (budget: its thread count). A single world runs on the
/// calling thread, sparing the hand-off. Throws `BatchFailure` when a world
/// failed, after every other world ran.
template <class Kernel, class View, class... Parts>
void parallel_for(const Kernel& kernel, const View& view, const Parts&... parts) {
    if (view.len() > 1) {
        run_with_budget(kernel, vorrik_utils::thread_pool::native::thread_pool().num_threads(), view, parts...);
        return;
    }
    check_lengths(view, parts...);
    Failures failures;
    detail::run_leaf(kernel, failures, 0, view.len(), view, parts...);
    failures.raise_if_any();
}

}  // namespace rararerud_py::parallel
