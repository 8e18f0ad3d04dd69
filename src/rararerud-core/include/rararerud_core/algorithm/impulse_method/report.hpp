#pragma once

// The record of one world's last constraint solve.

#include "rararerud_core/anyset.hpp"
#include "rararerud_core/plugin.hpp"
#include "rararerud_core/solver/types.hpp"

#include <phys_geom/aabb3.hpp>

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace rararerud_core::algorithm::impulse_method {

/// Where a link is in the world: x_world = rotation x_link + translation.
struct LinkWorldPose {
    Eigen::Matrix3f rotation = Eigen::Matrix3f::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
};

struct IslandSolveReport {
    /// (first link, end link) of each articulation of the island; filled by
    /// the solving stage, emptied by `solve`.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> links;
    solver::Duration elapsed;
    std::uint64_t num_unilateral_rows = 0;
    std::uint64_t num_equality_rows = 0;
    /// Filled by the solving stage, zeroed by `solve`.
    std::uint64_t num_articulation = 0;
    std::uint64_t num_dof = 0;

    /// The world box of every collider of the island's links (`link_poses`
    /// indexed by link); the inverted box of the largest finite values when
    /// the island has no bounded collider.
    phys_geom::aabb3::Aabb3 compute_aabb(const anyset::AnySet<plugin::Module>& model,
                                         std::span<const LinkWorldPose> link_poses) const;
};

inline constexpr float kMaxFinite = 3.4028235e38f;

struct SolveConstraintsReport {
    std::vector<IslandSolveReport> islands;
    std::uint64_t num_islands = 0;
    std::uint64_t max_island_constraints = 0;
    std::uint64_t num_unilateral = 0;
    std::uint64_t num_equality = 0;
    std::uint64_t max_unilateral_iter = 0;
    std::uint64_t max_equality_iter = 0;
    float mean_unilateral_iter = 0.0f;
    float mean_equality_iter = 0.0f;
    float min_unilateral_residual = kMaxFinite;
    float max_unilateral_residual = -kMaxFinite;
    float min_equality_residual = kMaxFinite;
    float max_equality_residual = -kMaxFinite;
    /// Islands with unilateral rows by the verdict on their last sweep of them.
    std::array<std::uint64_t, solver::kStopReasons> unilateral_stops{};

    /// Counters, means and extremes back to those of a new report; the island
    /// list is kept.
    void reset_summary();
};

}  // namespace rararerud_core::algorithm::impulse_method
