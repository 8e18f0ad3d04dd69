/*
 * Hands out view ids from one process-wide atomic counter that starts at 1.
 */
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/view/identity.hpp>

#include <atomic>
#include <limits>

namespace tarquen_editor::view {

namespace {

std::atomic<std::uint64_t> next_view_id{1};

}  // namespace

ViewId ViewId::next() {
    const std::uint64_t id = next_view_id.fetch_add(1, std::memory_order_seq_cst);
    // Reaching the maximum stops the program before ids could repeat.
    if (id == 0 || id == std::numeric_limits<std::uint64_t>::max()) stop("ViewId allocator exhausted");
    return ViewId(id);
}

}  // namespace tarquen_editor::view
