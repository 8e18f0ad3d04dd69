#pragma once

// What the search and shortcutting ask of a collision checker: one
// configuration at a time, with straight motions sampled from it.

#include "motion_planner/state_space.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace motion_planner {

struct CollisionCheck {
    /// The first contact's collider pair, smaller index first.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> pair;
    std::uint64_t contact_count = 0;
    std::uint64_t candidate_pairs = 0;
    bool collision_free = true;

    friend bool operator==(const CollisionCheck&, const CollisionCheck&) = default;
};

struct MotionCheck {
    /// The first colliding sample's check and its fraction along the motion.
    std::optional<CollisionCheck> collision;
    std::optional<float> fraction;
    std::uint64_t checks = 0;
    bool free = true;
};

/// The farthest a point of a moving collider travels between two samples of
/// a motion check, in metres: no obstacle thicker than this is stepped over,
/// and a graze missed between two samples is under a millimetre deep.
inline constexpr float kMotionPointStep = 0.002f;

/// One chain configuration at a time; errors are `CollisionCheckerError`.
class ConfigurationChecker {
public:
    virtual ~ConfigurationChecker() = default;
    /// The chain's position coordinate count.
    virtual std::size_t dof_count() const = 0;
    virtual CollisionCheck check(std::span<const float> q) = 0;
    /// Per position coordinate, the most a point of a moving collider moves
    /// per unit change of it; empty when unknown.
    virtual std::span<const float> lever_arms() const { return {}; }
};

/// Checks the straight motion from `from` to `to` at N + 1 evenly spaced
/// samples, both ends included, N = max(⌈distance / resolution⌉, ⌈travel /
/// kMotionPointStep⌉, 1), where travel = Σ lever armᵢ·|Δqᵢ| bounds the path of
/// every point of a moving collider; stops at the first colliding sample.
/// `scratch` holds the sample.
MotionCheck check_motion(ConfigurationChecker& checker, std::span<const float> from, std::span<const float> to,
                         float resolution, const JointSpace& space, std::vector<float>& scratch);

}  // namespace motion_planner
