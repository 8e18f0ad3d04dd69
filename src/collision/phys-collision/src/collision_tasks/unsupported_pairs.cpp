#include "phys_collision/collision_tasks/unsupported_pairs.hpp"

#include "vorrik_log/log.hpp"

#include <atomic>
#include <cstdint>

namespace phys_collision::collision_tasks {

namespace {

// One bit per slot, shared by every world of the process.
std::atomic<std::uint64_t> warned{0};

}  // namespace

bool warn_skipped_pairs_once(std::size_t slot, std::string_view pair, std::string_view reason, std::size_t count) {
    const std::uint64_t bit = std::uint64_t{1} << slot;
    if (warned.fetch_or(bit, std::memory_order_relaxed) & bit) return false;
    vorrik_log::warn("phys_collision::narrow_phase", "{} {} pairs skipped: {}", count, pair, reason);
    return true;
}

void skip_not_built(std::size_t slot, std::string_view pair, std::size_t count) {
    warn_skipped_pairs_once(slot, pair, "its contact test is not built yet", count);
}

}  // namespace phys_collision::collision_tasks
