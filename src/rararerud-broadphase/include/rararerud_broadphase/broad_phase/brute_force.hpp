/*
 * Lists candidate collider pairs by a plain double loop over collider indices, leaving the
 * decision on each to the filter, at a cost that grows with the square of the collider count.
 */
#pragma once

#include "rararerud_broadphase/broad_phase/execute.hpp"
#include "rararerud_broadphase/broad_phase/filter.hpp"

#include <string>

namespace rararerud_broadphase::broad_phase {

/// Offers every pair of colliders to the filter, in index order, without
/// looking at bounds; two infinite colliders are never paired.
template <filter::ColliderPairFilter F>
class BruteForceBroadPhase final : public ExecuteBroadPhase {
public:
    explicit BruteForceBroadPhase(F filter) : filter(std::move(filter)) {}

    std::string debug_text() const override {
        return "BruteForceBroadPhase { filter: " + filter.debug_text() + " }";
    }
    std::string_view name() const override { return "BruteForce"; }
    spatial_acc::AccelerationStructureKind acceleration_structure_kind() const override {
        return spatial_acc::AccelerationStructureKind::BruteForce;
    }

    /// Brute force keeps no structure.
    void lay_out(SolveContext& /*ctx*/) const override {}

    void solve(SolveContext& ctx) const override {
        const auto& colliders = ctx.querier.colliders;
        const std::span<const filter::CollisionMasks> table = colliders.masks;
        const auto infinite = [&](std::uint64_t i) {
            return std::holds_alternative<InfiniteLocalBound>(colliders.local_bounds[i]);
        };
        // With no colliders or just one, the loops yield no pair.
        const std::uint64_t n = colliders.len();
        for (std::uint64_t i = 0; i < n; ++i) {
            const bool i_infinite = infinite(i);
            // Starting at i + 1 gives each pair once, smaller index first, and never a collider
            // with itself: 4 colliders make 6 pairs.
            for (std::uint64_t j = i + 1; j < n; ++j) {
                // Tested before the filter, so two infinite colliders are dropped even if their
                // masks would match.
                if (i_infinite && infinite(j)) continue;
                if (filter.accept_pair(table, i, j)) ctx.output.push_back({i, j});
            }
        }
    }

    F filter;
};

}  // namespace rararerud_broadphase::broad_phase
