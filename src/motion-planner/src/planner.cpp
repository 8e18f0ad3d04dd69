/*
 * Searches for a collision-free joint path by growing one tree from the start and one from the
 * goal. The direct motion is tried first, and the trees are used only if it is blocked. Each
 * iteration tries to extend one tree towards a sample, then drives the other tree towards the new
 * node; if they meet, the two branches are joined into a path, otherwise the trees swap roles.
 * Trees, scratch buffers and the random generator live in the caller's SearchState, so one state
 * serves one search at a time.
 */
#include "motion_planner/planner.hpp"

#include "motion_planner/error.hpp"

#include <vorrik_utils/check.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace motion_planner {

namespace {

// Linear scan; on equal distances the earlier node wins. The tree needs at least its root, as
// index 0 is also returned for an empty one.
std::size_t nearest(const Tree& tree, std::span<const float> q, const JointSpace& space, std::size_t dof) {
    std::size_t best = 0;
    float best_d = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
        const float d = space.distance(tree.nodes[i].configuration, q, dof);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

/// `target` itself when within one step of `from`, else one step towards it.
void steer(std::span<const float> from, std::span<const float> target, float d, float step, const JointSpace& space,
           std::size_t dof, std::vector<float>& out) {
    // d must be the distance between from and target, and out must already have the full size,
    // because std::copy does not grow it.
    if (d <= step) {
        std::copy(target.begin(), target.end(), out.begin());
    } else {
        // Here d exceeds step, so the fraction is below 1: d = 2 with step 0.5 gives 0.25.
        space.interpolate(from, target, step / d, out);
    }
    space.normalize(out, dof);
}

std::uint64_t saturating_steps(float distance, float step) {
    const double k = std::ceil(static_cast<double>(distance) / static_cast<double>(step));
    if (!(k > 0.0)) return 0;
    if (k >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(k);
}

bool same_configuration(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

JointPath extract_path(const Tree& a, std::size_t node_a, const Tree& b, std::size_t node_b, bool a_is_start) {
    auto list_a = a.path_to_root(node_a);
    auto list_b = b.path_to_root(node_b);
    auto& start_side = a_is_start ? list_a : list_b;
    auto& goal_side = a_is_start ? list_b : list_a;
    std::reverse(goal_side.begin(), goal_side.end());
    // Both branches may end in the same configuration; one copy is dropped so the path has no
    // zero-length segment there.
    if (!start_side.empty() && !goal_side.empty() && same_configuration(start_side.back(), goal_side.front())) {
        start_side.pop_back();
    }
    start_side.insert(start_side.end(), goal_side.begin(), goal_side.end());
    return JointPath(start_side);
}

}  // namespace

std::vector<std::vector<float>> Tree::path_to_root(std::size_t node) const {
    std::vector<std::vector<float>> out;
    std::size_t i = node;
    while (true) {
        const TreeNode& n = vorrik_utils::check::at(nodes, i);
        out.push_back(n.configuration);
        // Node 0 is the root and stores itself as parent, so the walk must stop on the index.
        if (i == 0) break;
        i = n.parent;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

PlanOutcome RrtConnectPlanner::plan(std::span<const float> start, std::span<const float> goal,
                                    const JointSpace& space, ConfigurationChecker& checker,
                                    SearchState& state) const {
    const std::size_t dof = checker.dof_count();
    if (dof != space.size() || state.sample.size() != dof) throw CollisionCheckerError::state_mismatch();

    PlanOutcome out;
    out.collision_checks = 1;
    if (!checker.check(start).collision_free) return out;
    out.collision_checks = 2;
    if (!checker.check(goal).collision_free) return out;
    const MotionCheck direct = check_motion(checker, start, goal, motion_resolution, space, state.motion_scratch);
    out.collision_checks = 2 + std::max<std::uint64_t>(1, direct.checks);
    if (direct.free) {
        out.path = JointPath({std::vector<float>(start.begin(), start.end()), std::vector<float>(goal.begin(), goal.end())});
        return out;
    }

    state.tree_a.nodes.clear();
    state.tree_b.nodes.clear();
    state.tree_a.nodes.push_back({std::vector<float>(start.begin(), start.end()), 0});
    state.tree_b.nodes.push_back({std::vector<float>(goal.begin(), goal.end()), 0});
    // Reseeding per call makes the random draws independent of earlier searches with this state.
    state.rng.reseed(seed);
    bool a_is_start = true;
    if (max_iterations == 0) return out;

    while (true) {
        Tree& a = state.tree_a;
        Tree& b = state.tree_b;
        // The goal root is in b while a is the start tree, and in a after a swap.
        if (goal_bias > state.rng.next_fraction24()) {
            const auto& root = (a_is_start ? b : a).nodes.front().configuration;
            std::copy(root.begin(), root.end(), state.sample.begin());
        } else {
            space.sample_uniform(state.sample, state.rng);
        }
        ++out.iterations;

        const std::size_t near = nearest(a, state.sample, space, dof);
        const float d = space.distance(a.nodes[near].configuration, state.sample, dof);
        steer(a.nodes[near].configuration, state.sample, d, step_size, space, dof, state.new_config);
        const MotionCheck grow =
            check_motion(checker, a.nodes[near].configuration, state.new_config, motion_resolution, space,
                         state.motion_scratch);
        out.collision_checks += grow.checks;

        if (grow.free) {
            a.nodes.push_back({state.new_config, near});
            const std::size_t added = a.nodes.size() - 1;
            // This reference into a.nodes stays valid because the loop below appends only to b.
            const auto& c = a.nodes[added].configuration;
            std::size_t f = nearest(b, c, space, dof);
            const std::uint64_t steps = saturating_steps(space.distance(c, b.nodes[f].configuration, dof), step_size);
            if (steps != std::numeric_limits<std::uint64_t>::max()) {
                // One pass beyond steps: a distance of 1.0 with step 0.4 takes 3 extensions, and
                // the fourth pass only sees the closed gap.
                for (std::uint64_t r = 0; r <= steps; ++r) {
                    const float gap = space.distance(c, b.nodes[f].configuration, dof);
                    // The trees count as joined once the gap falls below 1% of a step.
                    if (0.01f * step_size > (dof == 0 ? 0.0f : gap)) {
                        out.path = extract_path(a, added, b, f, a_is_start);
                        return out;
                    }
                    steer(b.nodes[f].configuration, c, gap, step_size, space, dof, state.connect_step);
                    const MotionCheck join = check_motion(checker, b.nodes[f].configuration, state.connect_step,
                                                          motion_resolution, space, state.motion_scratch);
                    out.collision_checks += join.checks;
                    // Nodes added before the blocked step stay in b and remain available to later
                    // iterations.
                    if (!join.free) break;
                    b.nodes.push_back({state.connect_step, f});
                    f = b.nodes.size() - 1;
                }
            }
        }

        std::swap(state.tree_a, state.tree_b);
        a_is_start = !a_is_start;
        if (out.iterations >= max_iterations) return out;
    }
}

}  // namespace motion_planner
