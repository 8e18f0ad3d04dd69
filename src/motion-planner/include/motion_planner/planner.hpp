#pragma once

// RRT-Connect: one tree grows from the start and one from the goal, and after
// every extension the other tree tries to reach the new node. Deterministic
// for a given seed: the generator is reseeded at the start of every search.

#include "motion_planner/motion_check.hpp"
#include "motion_planner/path.hpp"
#include "motion_planner/random.hpp"
#include "motion_planner/state_space.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace motion_planner {

struct TreeNode {
    std::vector<float> configuration;
    std::size_t parent = 0;
};

/// Node 0 is the root, its own parent.
struct Tree {
    std::vector<TreeNode> nodes;

    /// Configurations from the root down to `node`.
    std::vector<std::vector<float>> path_to_root(std::size_t node) const;
};

/// Working memory of one request, reused by every search on it; each search
/// clears the trees (keeping capacity) and reseeds the generator.
struct SearchState {
    Xoshiro256pp rng{0};
    Tree tree_a;
    Tree tree_b;
    std::vector<float> sample;
    std::vector<float> new_config;
    std::vector<float> connect_step;
    std::vector<float> motion_scratch;

    explicit SearchState(std::size_t dof_count)
        : sample(dof_count, 0.0f), new_config(dof_count, 0.0f), connect_step(dof_count, 0.0f) {}
};

struct PlanOutcome {
    std::optional<JointPath> path;
    std::uint64_t iterations = 0;
    std::uint64_t collision_checks = 0;
};

struct RrtConnectPlanner {
    std::uint64_t max_iterations = 5000;
    std::uint64_t seed = 42;
    float step_size = 0.1f;
    float goal_bias = 0.05f;
    float motion_resolution = 0.05f;

    /// No path is an outcome, not an error; checker errors end the search.
    PlanOutcome plan(std::span<const float> start, std::span<const float> goal, const JointSpace& space,
                     ConfigurationChecker& checker, SearchState& state) const;
};

}  // namespace motion_planner
