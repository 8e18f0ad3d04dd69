#pragma once

// The solve of `BvhBroadPhase`, included where a filter variant is instantiated.

#include "rararerud_broadphase/broad_phase/bvh.hpp"
#include "rararerud_broadphase/broad_phase/plane.hpp"
#include "rararerud_broadphase/step_budget.hpp"

#include "tarquen_profiler/custom_metrics.hpp"
#include "tarquen_profiler/runtime_state.hpp"
#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_broadphase::broad_phase::bvh {

using interface::node::NodeTable;

/// Sets of this many ids or fewer are always enumerated pair by pair.
inline constexpr std::size_t kEnumeratedSetLimit = 9;

template <class F>
class BvhSolver {
public:
    BvhSolver(const F& filter, SolveContext& ctx)
        : traversal_(filter.traversal_filter),
          pairs_(filter.pair_filter),
          ctx_(ctx),
          nodes_(ctx.querier.nodes),
          table_(ctx.querier.colliders.masks),
          tree_(ctx.acceleration.tree.nodes) {
        if constexpr (requires { filter.traversal_filter.masks(); }) masks_ = filter.traversal_filter.masks();
    }

    /// Node self boxes from the colliders' world boxes, then subtree boxes
    /// in one backward pass (parents precede children).
    void refit() {
        const std::uint64_t n = nodes_.len();
        if (n == 0) vorrik_utils::check::unreachable("a broad-phase scene without nodes");
        tree_.clear();
        tree_.resize(n);
        tree_[0].self_aabb = ctx_.root_grid.bounds;
        for (std::uint64_t c = 0; c < ctx_.querier.colliders.len(); ++c) {
            const std::uint64_t node = nodes_.collider_node(c);
            if (node == 0) continue;
            if (const Aabb3* box = finite_box(ctx_.world_bounds.get(c))) union_into(tree_[node].self_aabb, *box);
        }
        for (std::uint64_t k = n; k-- > 0;) {
            auto& node = tree_[k];
            if (node.self_aabb) union_into(node.subtree_aabb, *node.self_aabb);
            const std::optional<std::uint64_t> parent = nodes_.get_parent(k);
            if (parent && node.subtree_aabb) union_into(tree_[*parent].subtree_aabb, *node.subtree_aabb);
        }
    }

    void walk(spatial_acc::bvh::TestStack& stack) {
        while (!stack.node_stack.empty()) {
            const std::uint64_t n = stack.node_stack.back();
            stack.node_stack.pop_back();
            if (traversal_.accept_subtree(n)) {
                const std::span<const std::uint64_t> children = nodes_.get_children(n);
                self_vs_children(stack, n, children);
                if (children.size() > 1) push_candidates(stack, children, nullptr, n == 0);
            }
            drain(stack);
        }
    }

    void record_metrics() const {
        namespace metrics = tarquen_profiler::custom_metrics::enable;
        metrics::record_count("bvh_node_vs_node", static_cast<std::int64_t>(node_vs_node_steps_));
        metrics::record_count("bvh_aabb_vs_node", static_cast<std::int64_t>(aabb_vs_node_steps_));
    }

    void plane_pass(spatial_acc::bvh::TestStack& stack) {
        for (const std::uint64_t p : ctx_.infinite_colliders) stack.plane_vs_node.emplace_back(0, p);
        // Entries of one plane come in runs: its bound is computed once per run.
        PlaneVisit visit{NodeTable::kNoParent, 0, PlaneBound{Eigen::Vector3f::Zero(), 0.0f, 0.0f}};
        while (!stack.plane_vs_node.empty()) {
            const auto [o, p] = stack.plane_vs_node.back();
            stack.plane_vs_node.pop_back();
            if (p != visit.p) visit = {p, nodes_.collider_node(p), plane_bound(ctx_, p)};
            if (!plane_reaches_subtree(visit, o)) continue;
            plane_vs_self(visit, o);
            // The children's entries are handled where they are found, from
            // the last child back, each with everything it queues before
            // the next: the order in which queueing them all would pop them.
            const std::span<const std::uint64_t> children = nodes_.get_children(o);
            const std::size_t mark = stack.plane_vs_node.size();
            for (std::size_t k = children.size(); k-- > 0;) {
                if (!plane_queues_child(visit, children[k])) continue;
                plane_vs_node(stack, visit, children[k]);
                while (stack.plane_vs_node.size() > mark) {
                    const std::uint64_t x = stack.plane_vs_node.back().first;
                    stack.plane_vs_node.pop_back();
                    if (plane_reaches_subtree(visit, x)) plane_vs_node(stack, visit, x);
                }
            }
        }
    }

private:
    /// The plane collider `p` being passed down the tree, its node `u` and its plane.
    struct PlaneVisit {
        std::uint64_t p;
        std::uint64_t u;
        PlaneBound plane;
    };

    bool plane_reaches_subtree(const PlaneVisit& visit, std::uint64_t o) const {
        const auto& box = tree_[o].subtree_aabb;
        return box && visit.plane.reaches(*box);
    }

    /// A child whose subtree does not reach the plane would stop at its
    /// first test: it is not queued.
    bool plane_queues_child(const PlaneVisit& visit, std::uint64_t c) const {
        return plane_reaches_subtree(visit, c) && traversal_.accept_self_subtree(visit.u, c);
    }

    /// The plane against the colliders of o. Inlined, like the entry
    /// below: both run once per node the plane reaches.
    [[gnu::always_inline]] void plane_vs_self(const PlaneVisit& visit, std::uint64_t o) {
        const auto& node = tree_[o];
        if (!traversal_.accept_self_pair(visit.u, o) || !node.self_aabb || !visit.plane.reaches(*node.self_aabb)) return;
        for (const std::uint64_t c : nodes_.get_colliders(o)) {
            if (c == visit.p) continue;
            const Aabb3* box = finite_box(ctx_.world_bounds.get(c));
            if (box != nullptr && visit.plane.reaches(*box)) offer(visit.p, c);
        }
    }

    /// An entry (o, p) whose subtree reaches the plane: o's colliders, then
    /// o's children queued in order.
    [[gnu::always_inline]] void plane_vs_node(spatial_acc::bvh::TestStack& stack, const PlaneVisit& visit,
                                              std::uint64_t o) {
        plane_vs_self(visit, o);
        for (const std::uint64_t c : nodes_.get_children(o)) {
            if (plane_queues_child(visit, c)) stack.plane_vs_node.emplace_back(c, visit.p);
        }
    }

    void drain(spatial_acc::bvh::TestStack& stack) {
        for (;;) {
            drain_self_vs_subtree(stack);
            if (stack.node_vs_node.empty()) return;
            const auto [a, b] = stack.node_vs_node.back();
            stack.node_vs_node.pop_back();
            subtree_vs_subtree(stack, a, b);
        }
    }

    /// The self-against-subtree steps (n, c) for the children c of n, run
    /// where they are found instead of being queued: with `aabb_vs_node`
    /// empty, queueing them all and draining runs the last child's step and
    /// everything it queues first, which is what running them from the last
    /// child back, each drained before the next, does. Nothing between the
    /// queueing and the drain reports a pair, so the output keeps its order.
    /// Also queues the children to search, in order. A leaf has nothing
    /// inside its subtree to search: popping it would queue nothing, so it
    /// is not pushed.
    void self_vs_children(spatial_acc::bvh::TestStack& stack, std::uint64_t n,
                          std::span<const std::uint64_t> children) {
        const std::size_t first_pushed = stack.node_stack.size();
        for (std::size_t k = children.size(); k-- > 0;) {
            const std::uint64_t c = children[k];
            if (!nodes_.get_children(c).empty()) stack.node_stack.push_back(c);
            if (!accepts_self_vs_subtree(n, c)) continue;
            self_vs_subtree(stack, n, c);
            drain_self_vs_subtree(stack);
        }
        std::reverse(stack.node_stack.begin() + static_cast<std::ptrdiff_t>(first_pushed), stack.node_stack.end());
    }

    /// Inlined: most calls find nothing queued.
    [[gnu::always_inline]] void drain_self_vs_subtree(spatial_acc::bvh::TestStack& stack) {
        if (!stack.aabb_vs_node.empty()) drain_queued_self_vs_subtree(stack);
    }

    void drain_queued_self_vs_subtree(spatial_acc::bvh::TestStack& stack) {
        do {
            const auto [x, y] = stack.aabb_vs_node.back();
            stack.aabb_vs_node.pop_back();
            self_vs_subtree(stack, x, y);
        } while (!stack.aabb_vs_node.empty());
    }

    /// Whether the self-against-subtree step (x, y) gets past its first
    /// tests: the traversal filter accepts it (then it is counted) and x's
    /// self box overlaps y's subtree box.
    bool accepts_self_vs_subtree(std::uint64_t x, std::uint64_t y) {
        if (!traversal_.accept_self_subtree(x, y)) return false;
        ++aabb_vs_node_steps_;
        const auto& nx = tree_[x].self_aabb;
        const auto& ny = tree_[y].subtree_aabb;
        return nx && ny && overlaps(*nx, *ny);
    }

    /// Queues the self-against-subtree step (x, y) when the traversal filter
    /// accepts it. A step whose boxes are absent or apart would stop at its
    /// first test, so it is counted but not queued: the queued steps and
    /// their order stay those of queueing them all.
    void queue_self_vs_subtree(spatial_acc::bvh::TestStack& stack, std::uint64_t x, std::uint64_t y) {
        if (accepts_self_vs_subtree(x, y)) stack.aabb_vs_node.emplace_back(x, y);
    }

    /// Queues the subtree-against-subtree step (a, b) like `queue_self_vs_subtree`.
    void queue_subtree_vs_subtree(spatial_acc::bvh::TestStack& stack, std::uint64_t a, std::uint64_t b) {
        if (!traversal_.accept_subtree_pair(a, b)) return;
        ++node_vs_node_steps_;
        const auto& na = tree_[a].subtree_aabb;
        const auto& nb = tree_[b].subtree_aabb;
        if (na && nb && overlaps(*na, *nb)) stack.node_vs_node.emplace_back(a, b);
    }

    /// Self colliders of x against the subtree of y; queued only when
    /// accepted, with x's self box overlapping y's subtree box. Inlined: it
    /// runs once per child of every node the walk visits.
    [[gnu::always_inline]] void self_vs_subtree(spatial_acc::bvh::TestStack& stack, std::uint64_t x, std::uint64_t y) {
        const auto& nx = tree_[x];
        const auto& ny = tree_[y];
        if (traversal_.accept_self_pair(x, y) && ny.self_aabb && overlaps(*ny.self_aabb, *nx.self_aabb)) {
            test_self_aabb_intersect(x, y);
        }
        for (const std::uint64_t c : nodes_.get_children(y)) queue_self_vs_subtree(stack, x, c);
    }

    /// Subtree of a against subtree of b; queued only when accepted, with
    /// overlapping subtree boxes.
    void subtree_vs_subtree(spatial_acc::bvh::TestStack& stack, std::uint64_t a, std::uint64_t b) {
        const auto& na = tree_[a];
        const auto& nb = tree_[b];
        if (traversal_.accept_self_pair(a, b) && na.self_aabb && nb.self_aabb &&
            overlaps(*na.self_aabb, *nb.self_aabb)) {
            test_self_aabb_intersect(a, b);
        }
        const std::span<const std::uint64_t> children_a = nodes_.get_children(a);
        const std::span<const std::uint64_t> children_b = nodes_.get_children(b);
        for (const std::uint64_t c : children_b) queue_self_vs_subtree(stack, a, c);
        for (const std::uint64_t c : children_a) queue_self_vs_subtree(stack, b, c);
        if (!children_a.empty() && !children_b.empty()) push_candidates(stack, children_a, &children_b, false);
    }

    /// Candidate node pairs of `s` (against `t` when given), each smaller
    /// index first, onto `node_vs_node` when the traversal filter accepts them.
    void push_candidates(spatial_acc::bvh::TestStack& stack, std::span<const std::uint64_t> s,
                         const std::span<const std::uint64_t>* t, bool use_grid) {
        // Every candidate waits on the stack until the walk drains it: bodies
        // piled in one spot would queue the square of their count.
        const auto push = [&](const OrderedPair& pair) {
            if (stack.node_vs_node.size() >= kMaxStepPairs) over_step_budget(kMaxStepPairs, "candidate pairs");
            queue_subtree_vs_subtree(stack, pair.first, pair.second);
        };
        std::optional<vorrik_utils::mem::Guard<std::vector<std::uint64_t>>> kept_s;
        std::optional<vorrik_utils::mem::Guard<std::vector<std::uint64_t>>> kept_t;
        std::span<const std::uint64_t> kept_t_view;
        if (masks_ != nullptr && s.size() > kEnumeratedSetLimit) {
            const filter::CollisionMasks s_masks = subtree_masks(s);
            const filter::CollisionMasks t_masks = t != nullptr ? subtree_masks(*t) : s_masks;
            s = meeting(s, t_masks, kept_s);
            if (t != nullptr) {
                kept_t_view = meeting(*t, s_masks, kept_t);
                t = &kept_t_view;
            }
        }
        const bool gridded = use_grid && s.size() > kEnumeratedSetLimit &&
                             (t == nullptr || t->size() > kEnumeratedSetLimit);
        if (gridded) {
            // The grid holds the subtree boxes: a candidate whose boxes do not
            // overlap would stop at its first test, so it is not queued (when
            // profiling, it is counted as that step). The queued steps keep
            // their order.
            const auto boxes = [&](std::uint64_t node) -> const Aabb3* {
                const std::optional<Aabb3>& box = tree_[node].subtree_aabb;
                return box ? &*box : nullptr;
            };
            spatial_acc::grid::GridInfo& grid = ctx_.acceleration.grid;
            if (!spatial_acc::grid::grid_build(grid, s, t, boxes)) return;
            using spatial_acc::grid::GridMember;
            grid.for_each_overlapping_pair(
                [&](const GridMember& a, const GridMember& b) { push(OrderedPair::from({a.id, b.id})); });
            if (tarquen_profiler::runtime_state::enabled()) {
                const std::uint64_t grid_pairs = grid.for_each_pair([&](const GridMember& a, const GridMember& b) {
                    const OrderedPair pair = OrderedPair::from({a.id, b.id});
                    if (!overlaps(a.box, b.box) && traversal_.accept_subtree_pair(pair.first, pair.second)) {
                        ++node_vs_node_steps_;
                    }
                });
                tarquen_profiler::custom_metrics::enable::record_count("grid_pairs",
                                                                       static_cast<std::int64_t>(grid_pairs));
            }
        } else if (t == nullptr) {
            for (std::size_t i = 0; i < s.size(); ++i) {
                for (std::size_t j = i + 1; j < s.size(); ++j) push(OrderedPair::from({s[i], s[j]}));
            }
        } else {
            for (const std::uint64_t a : s) {
                for (const std::uint64_t b : *t) {
                    if (a != b) push(OrderedPair::from({a, b}));
                }
            }
        }
    }

    /// The subtree masks of the nodes of `s`, or-ed together.
    filter::CollisionMasks subtree_masks(std::span<const std::uint64_t> s) const {
        filter::CollisionMasks out{0, 0};
        for (const std::uint64_t n : s) {
            out[0] |= masks_->node_subtree_masks[n][0];
            out[1] |= masks_->node_subtree_masks[n][1];
        }
        return out;
    }

    /// The nodes of `s` whose subtree masks meet `others`, in order: `s`
    /// itself when every node does, else a pooled copy held by `kept`. A node
    /// that meets none of the other set's masks cannot pair with any of it,
    /// so bodies piled in one spot that collide only with the ground are not
    /// enumerated pair by pair.
    std::span<const std::uint64_t> meeting(std::span<const std::uint64_t> s, const filter::CollisionMasks& others,
                                           std::optional<vorrik_utils::mem::Guard<std::vector<std::uint64_t>>>& kept) {
        const auto meets = [&](std::uint64_t n) {
            return BvhCollisionMaskFilter::meet(masks_->node_subtree_masks[n], others);
        };
        if (std::all_of(s.begin(), s.end(), meets)) return s;
        kept.emplace(ctx_.pools.take<std::vector<std::uint64_t>>());
        std::vector<std::uint64_t>& out = **kept;
        out.clear();
        std::copy_if(s.begin(), s.end(), std::back_inserter(out), meets);
        return out;
    }

    /// Self colliders of `a` against those of `b`; their self boxes overlap.
    void test_self_aabb_intersect(std::uint64_t a, std::uint64_t b) {
        const std::span<const std::uint64_t> in_a = nodes_.get_colliders(a);
        const std::span<const std::uint64_t> in_b = nodes_.get_colliders(b);
        if (in_a.size() == 1 && in_b.size() == 1 && in_a[0] != in_b[0]) {
            offer(in_a[0], in_b[0]);
            return;
        }
        if (a == 0) {
            test_root_colliders_vs_child_colliders(b);
            return;
        }
        for (const std::uint64_t i : in_a) {
            const Aabb3* box_i = finite_box(ctx_.world_bounds.get(i));
            if (box_i == nullptr) continue;
            for (const std::uint64_t j : in_b) {
                if (i == j) continue;
                const Aabb3* box_j = finite_box(ctx_.world_bounds.get(j));
                if (box_j != nullptr && overlaps(*box_i, *box_j)) offer(i, j);
            }
        }
    }

    /// The root colliders near each collider of `y`, found through the root grid.
    void test_root_colliders_vs_child_colliders(std::uint64_t y) {
        const spatial_acc::grid::GridInfo& grid = ctx_.root_grid.grid;
        for (const std::uint64_t c : nodes_.get_colliders(y)) {
            const Aabb3* box = finite_box(ctx_.world_bounds.get(c));
            if (box == nullptr) continue;
            const spatial_acc::grid::CellRange range = grid.calc_cell_coords_bounds(*box);
            if (range.empty()) continue;
            // Within one cell every root collider appears once.
            if (range.first_u == range.last_u && range.first_v == range.last_v) {
                if (const spatial_acc::grid::GridCell* cell = grid.find_cell(range.first_u, range.first_v)) {
                    for (const auto& member : grid.list_a(*cell)) test_root_collider(member.id, c, *box);
                }
                continue;
            }
            // One set serves every root-collider test of the solve.
            if (!near_roots_) near_roots_.emplace(ctx_.pools.take<std::vector<std::uint64_t>>());
            std::vector<std::uint64_t>& near = **near_roots_;
            for (std::uint64_t u = range.first_u; u <= range.last_u; ++u) {
                for (std::uint64_t v = range.first_v; v <= range.last_v; ++v) {
                    const spatial_acc::grid::GridCell* cell = grid.find_cell(u, v);
                    if (cell == nullptr) continue;
                    for (const auto& member : grid.list_a(*cell)) near.push_back(member.id);
                }
            }
            std::sort(near.begin(), near.end());
            near.erase(std::unique(near.begin(), near.end()), near.end());
            for (const std::uint64_t r : near) test_root_collider(r, c, *box);
            near.clear();
        }
    }

    /// Root collider r against collider c with world box `box`. Inlined: it
    /// runs for every root collider near every collider of the walk.
    [[gnu::always_inline]] void test_root_collider(std::uint64_t r, std::uint64_t c, const Aabb3& box) {
        if (r == c) return;
        const Aabb3* root_box = finite_box(ctx_.world_bounds.get(r));
        if (root_box != nullptr && overlaps(*root_box, box)) offer(r, c);
    }

    // Stops at the budget: a pile in one spot would list pairs for minutes.
    void offer(std::uint64_t i, std::uint64_t j) {
        if (!pairs_.accept_pair(table_, i, j)) return;
        if (ctx_.output.size() >= kMaxStepPairs) over_step_budget(kMaxStepPairs, "collision pairs");
        ctx_.output.push_back(OrderedPair::from({i, j}));
    }

    const decltype(F::traversal_filter)& traversal_;
    const decltype(F::pair_filter)& pairs_;
    SolveContext& ctx_;
    const interface::node::LinkQuerier& nodes_;
    std::span<const filter::CollisionMasks> table_;
    std::vector<spatial_acc::bvh::BvhNode>& tree_;
    std::optional<vorrik_utils::mem::Guard<std::vector<std::uint64_t>>> near_roots_;
    /// The traversal filter's mask member, when it has one.
    const BvhCollisionMaskFilter* masks_ = nullptr;
    std::uint64_t node_vs_node_steps_ = 0;
    std::uint64_t aabb_vs_node_steps_ = 0;
};

template <class F>
void BvhBroadPhase<F>::solve(SolveContext& ctx) const {
    ctx.output.clear();
    BvhSolver<F> solver(filter, ctx);
    solver.refit();
    auto stack = ctx.pools.take<spatial_acc::bvh::TestStack>();
    solver.walk(*stack);
    solver.record_metrics();
    solver.plane_pass(*stack);
}

template <class F>
void BvhBroadPhase<F>::lay_out(SolveContext& ctx) const {
    BvhSolver<F> solver(filter, ctx);
    solver.refit();
}

}  // namespace rararerud_broadphase::broad_phase::bvh
