/*
 * Collects contact candidates between two signed-distance shapes and condenses them into a
 * manifold of at most four. Near-duplicates are merged as they are pushed; the final step sorts by
 * depth, drops contacts far behind the deepest one's plane and spreads the remaining choice over
 * the area. Building the manifold empties the set, so the builder can be filled again.
 */
#include "phys_collision/collision_tasks/sdf_pair_tester/contact_set.hpp"

#include "vorrik_utils/insertion_sort.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace phys_collision::collision_tasks::sdf_pair_tester {
namespace {

// Orders floats totally, as their sign-magnitude bits read as integers.
std::int32_t total_order(float value) {
    const auto bits = std::bit_cast<std::int32_t>(value);
    // Flips the lower 31 bits of negative values, whose raw bits grow with magnitude: -2 then
    // sorts below -1. The caller's `~` reverses the order without the overflow that negation could
    // cause.
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

// Ascending in this key is deepest first.
std::int32_t deepest_first(const SdfContactCandidate& candidate) { return ~total_order(candidate.depth); }

float squared_distance_to_chosen(const SdfContactCandidate& candidate, const SdfContactCandidate* chosen,
                                 std::size_t chosen_count) {
    float nearest = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < chosen_count; ++i) {
        nearest = std::min(nearest, (candidate.point_a - chosen[i].point_a).squaredNorm());
    }
    return nearest;
}

}  // namespace

void SdfContactSetBuilder::push(const SdfContactCandidate& candidate, const SdfPairConfig& config) {
    const float merge_squared = config.merge_distance * config.merge_distance;
    for (SdfContactCandidate& existing : candidates_) {
        if ((existing.point_a - candidate.point_a).squaredNorm() <= merge_squared &&
            (existing.point_b - candidate.point_b).squaredNorm() <= merge_squared &&
            existing.normal.dot(candidate.normal) >= config.normal_merge_cosine) {
            // On equal depth the earlier candidate stays.
            if (candidate.depth > existing.depth) existing = candidate;
            return;
        }
    }
    candidates_.push_back(candidate);
}

ConcaveManifold SdfContactSetBuilder::into_manifold(const SdfPair& record, const SdfPairConfig& config) {
    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(config.max_contacts, 4));
    if (k == 0 || candidates_.empty()) {
        candidates_.clear();
        return ConcaveManifold{};
    }
    vorrik_utils::insertion_sort(candidates_, deepest_first);
    // The search for outliers starts after this one, so the deepest contact is always kept.
    const SdfContactCandidate deepest = candidates_.front();
    // Drops what lies too far behind the deepest contact's plane; the rest keep their order.
    const auto behind = std::remove_if(candidates_.begin() + 1, candidates_.end(), [&](const auto& q) {
        // With a tolerance of 0.01, a point 0.02 behind the plane goes.
        return (q.point_a - deepest.point_a).dot(deepest.normal) < -config.plane_tolerance;
    });
    std::size_t kept = static_cast<std::size_t>(behind - candidates_.begin());
    if (kept > k) {
        // Farthest-point selection: each next contact is the one farthest from all chosen so far.
        std::size_t chosen = 1;
        while (chosen < k) {
            // Distances are compared strictly, so among equally far candidates the deeper one
            // wins.
            std::size_t best = chosen;
            float best_distance = -1.0f;
            for (std::size_t i = chosen; i < kept; ++i) {
                const float distance = squared_distance_to_chosen(candidates_[i], candidates_.data(), chosen);
                if (distance > best_distance) {
                    best = i;
                    best_distance = distance;
                }
            }
            // Brings the pick to the end of the chosen prefix and shifts the others by one, which
            // keeps them in depth order.
            std::rotate(candidates_.begin() + chosen, candidates_.begin() + best, candidates_.begin() + best + 1);
            ++chosen;
        }
        kept = k;
    }
    const ConcaveManifold manifold = ConcaveManifold::from_contacts(std::span(candidates_.data(), kept), record);
    candidates_.clear();
    return manifold;
}

// Expresses the contact from the other shape's side: the point is re-based by the offset and moved
// by the depth along the old normal. Flipping twice gives back the original, up to rounding.
ConcaveContact flip_sdf_contact(const ConcaveContact& contact) {
    return ConcaveContact{-contact.offset, -contact.normal,
                          contact.point - contact.offset + contact.depth * contact.normal, contact.depth,
                          contact.feature_id};
}

}  // namespace phys_collision::collision_tasks::sdf_pair_tester
