/*
 * Logs a warning the first time a slot's pairs are skipped and stays silent for that slot
 * afterwards. The two skip functions differ in the reason they give and in who picks the slot;
 * both end in warn_skipped_pairs_once, which keeps one process-wide bit per slot.
 */
#include "phys_collision/collision_tasks/unsupported_pairs.hpp"

#include "vorrik_log/log.hpp"
#include "vorrik_utils/check.hpp"

#include <atomic>
#include <cstdint>
#include <utility>

namespace phys_collision::collision_tasks {

namespace {

// One bit per slot, shared by every world of the process.
std::atomic<std::uint64_t> warned{0};

}  // namespace

bool warn_skipped_pairs_once(std::size_t slot, std::string_view pair, std::string_view reason, std::size_t count) {
    // slot must be below 64, since a shift by the full width or more is undefined; slot 3 gives
    // the mask 8. Two pairs given the same slot would silence each other.
    const std::uint64_t bit = std::uint64_t{1} << slot;
    // A plain load first: skips recur every step, in every world.
    if (warned.load(std::memory_order_relaxed) & bit) return false;
    // fetch_or returns the old mask, so of several threads that got past the load just one sees
    // the bit clear and logs.
    if (warned.fetch_or(bit, std::memory_order_relaxed) & bit) return false;
    vorrik_log::warn("phys_collision::narrow_phase", "{} {} pairs skipped: {}", count, pair, reason);
    return true;
}

void skip_not_built(std::size_t slot, std::string_view pair, std::size_t count) {
    warn_skipped_pairs_once(slot, pair, "its contact test is not built yet", count);
}

void skip_sdf_partner(ShapeKind partner) {
    const auto [slot, pair] = [&]() -> std::pair<SkippedPair, std::string_view> {
        switch (partner) {
            case ShapeKind::ConvexHull: return {SkippedPair::SdfConvexHull, "sdf-hull"};
            case ShapeKind::InfinitePlane: return {SkippedPair::SdfInfinitePlane, "sdf-plane"};
            case ShapeKind::Ellipsoid: return {SkippedPair::SdfEllipsoid, "sdf-ellipsoid"};
            case ShapeKind::Custom: return {SkippedPair::SdfCustom, "sdf-custom"};
            default: vorrik_utils::check::unreachable("an SDF partner with a pair test");
        }
    }();
    warn_skipped_pairs_once(static_cast<std::size_t>(slot), pair,
                            "an SDF shape collides only with SDF shapes, spheres, cuboids, capsules and cylinders", 1);
}

}  // namespace phys_collision::collision_tasks
