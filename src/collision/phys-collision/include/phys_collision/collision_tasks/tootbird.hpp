#pragma once

// The minimum-depth search over the support mappings of two convex shapes,
// four pairs at once: per lane the direction of least overlap of A − B (or
// of greatest separation), its depth, the unit normal from A toward B and a
// witness point on A, all in A's frame. A triangle of Minkowski samples
// steers the next candidate normal toward the best candidate's supporting
// plane point nearest the origin (the origin itself once the shapes are
// apart). Lanes run in lockstep; a finished lane never resumes.

#include "phys_collision/collision_tasks/minkowski_support.hpp"

#include "lanes/vec3x4.hpp"

#include <cstdint>

namespace phys_collision::shapes {
class ShapeContainer;
}

namespace phys_collision::collision_tasks::tootbird {

/// Settings of one minimum-depth search.
struct MinimumDepthConfig {
    bool stall_exit = false;
    /// A stall count grows only while the best depth is strictly above this.
    lanes::F32x4 stall_depth_floor;
    /// Iterations in a row whose sampled depth moves by at most the
    /// convergence threshold before the stall exit finishes a lane.
    std::uint32_t stall_limit = 0;
    lanes::Mask4 inactive_lanes;
    /// A lane whose depth drops below this is finished as separated.
    lanes::F32x4 minimum_depth_threshold;
    lanes::F32x4 convergence_threshold;
    std::uint64_t max_iterations = 25;
    const shapes::ShapeContainer* shape_container = nullptr;
    bool extrapolate_normal = false;
};

/// Per lane the least overlap found, its normal and a witness point on A.
struct MinimumDepthResult {
    lanes::F32x4 depth;
    lanes::Vec3x4 normal;
    lanes::Vec3x4 witness_on_a;
};

/// One sample of A − B and the A-side support point it came from.
struct SupportSample {
    lanes::Vec3x4 support;
    lanes::Vec3x4 support_on_a;
};

/// A direction and the overlap along it.
struct DepthCandidate {
    lanes::Vec3x4 normal;
    lanes::F32x4 depth;
};

/// A sample of the search's simplex, its weight and whether it is in use.
struct SimplexVertex {
    lanes::Vec3x4 support;
    lanes::Vec3x4 support_on_a;
    lanes::F32x4 weight;
    lanes::Mask4 present;
};

/// weight / weight_denominator of each slot is its barycentric coordinate of
/// the simplex point closest to the search target.
struct DepthSimplex {
    SimplexVertex p, q, r;
    lanes::F32x4 weight_denominator;
};

/// B's placement in A's frame; `Orientation` is a `Mat3x4` (columns: B's axes
/// in A's frame) or a `Quat3x4` (B-local into A's frame).
template <class Orientation>
struct RelativePose {
    lanes::Vec3x4 offset;
    const Orientation& orientation;
};

/// One refinement step: adds `sample` (absent on the first step), reduces the
/// simplex to the feature nearest the search target, marks converged lanes
/// in `finished` and writes `next_normal` unless every lane is finished.
/// Returns the finished mask as four bits.
int next_normal_and_simplex(const SupportSample* sample, lanes::F32x4 convergence_threshold,
                            const DepthCandidate& best, lanes::Mask4& finished, lanes::Vec3x4& next_normal,
                            DepthSimplex& simplex, bool extrapolate_normal);

namespace detail {

inline lanes::Vec3x4 into_b(const lanes::Mat3x4& m, const lanes::Vec3x4& v) { return m.transpose_mul(v); }
inline lanes::Vec3x4 from_b(const lanes::Mat3x4& m, const lanes::Vec3x4& v) { return m * v; }
inline lanes::Vec3x4 into_b(const lanes::Quat3x4& q, const lanes::Vec3x4& v) { return q.conjugate().rotate(v); }
inline lanes::Vec3x4 from_b(const lanes::Quat3x4& q, const lanes::Vec3x4& v) { return q.rotate(v); }

}  // namespace detail

/// The shallower of two searches, lane by lane. A search can settle at a
/// local least overlap; testers restart it from directions the shapes
/// suggest (a cap or face normal) and keep the shallower answer.
inline MinimumDepthResult shallower(const MinimumDepthResult& x, const MinimumDepthResult& y) {
    const lanes::Mask4 take = y.depth < x.depth;
    return {lanes::select(take, y.depth, x.depth), lanes::select(take, y.normal, x.normal),
            lanes::select(take, y.witness_on_a, x.witness_on_a)};
}

/// `axis` turned to point along `toward` (kept when they are perpendicular).
inline lanes::Vec3x4 facing(const lanes::Vec3x4& axis, const lanes::Vec3x4& toward) {
    return lanes::select(lanes::dot(axis, toward) < lanes::F32x4(), -axis, axis);
}

template <class A, class B, class Orientation>
MinimumDepthResult find_minimum_depth(const A& shape_a, const B& shape_b, const RelativePose<Orientation>& pose,
                                      const lanes::Vec3x4& initial_normal, const MinimumDepthConfig& config) {
    using lanes::F32x4;
    using lanes::Mask4;
    using lanes::Vec3x4;
    const auto sample_along = [&](const Vec3x4& n, Mask4 skip) {
        const Vec3x4 a = support_point_local_masked(shape_a, n, config.shape_container, skip);
        const Vec3x4 b_local =
            support_point_local_masked(shape_b, detail::into_b(pose.orientation, -n), config.shape_container, skip);
        const Vec3x4 b = detail::from_b(pose.orientation, b_local) + pose.offset;
        return SupportSample{a - b, a};
    };
    const Vec3x4 up{F32x4(), F32x4::splat(1.0f), F32x4()};

    const SupportSample first = sample_along(initial_normal, config.inactive_lanes);
    const F32x4 first_depth = lanes::dot(initial_normal, first.support);
    const SimplexVertex seed{first.support, first.support_on_a, F32x4::splat(1.0f), Mask4::splat(true)};
    DepthSimplex simplex{seed, {first.support, first.support_on_a, F32x4(), Mask4()},
                         {first.support, first.support_on_a, F32x4(), Mask4()}, F32x4::splat(1.0f)};
    Mask4 finished = config.inactive_lanes | (first_depth < config.minimum_depth_threshold);
    if (finished.all()) return {first_depth, up, Vec3x4{}};

    DepthCandidate best{lanes::normalize_or(initial_normal, up), first_depth};
    Vec3x4 next_normal = up;
    next_normal_and_simplex(nullptr, config.convergence_threshold, best, finished, next_normal, simplex,
                            config.extrapolate_normal);

    const F32x4 stall_limit = F32x4::splat(static_cast<float>(config.stall_limit));
    F32x4 stall_count;
    F32x4 previous_depth = first_depth;
    for (std::uint64_t iteration = 0; iteration < config.max_iterations && !finished.all(); ++iteration) {
        const Vec3x4 normal = next_normal;
        const SupportSample sample = sample_along(normal, finished);
        const F32x4 depth = lanes::dot(normal, sample.support);
        const Mask4 better = and_not(depth < best.depth, finished);
        best = {lanes::select(better, normal, best.normal), lanes::select(better, depth, best.depth)};
        finished = finished | (best.depth <= config.minimum_depth_threshold);
        if (finished.all()) break;
        next_normal_and_simplex(&sample, config.convergence_threshold, best, finished, next_normal, simplex,
                                config.extrapolate_normal);
        if (config.stall_exit) {
            // A lane stalls while its sampled depth stops changing: the search has come to rest.
            // Samples that still move, even without beating the best, are exploring and may yet
            // find a far shallower direction, so they reset the count.
            const Mask4 stalled = and_not((config.stall_depth_floor < best.depth) &
                                              (lanes::abs(depth - previous_depth) <= config.convergence_threshold),
                                          finished);
            stall_count = lanes::select(stalled, stall_count + F32x4::splat(1.0f), F32x4());
            finished = finished | (stall_count >= stall_limit);
        }
        previous_depth = depth;
    }

    const F32x4 inverse = F32x4::splat(1.0f) / simplex.weight_denominator;
    const Vec3x4 witness = simplex.p.support_on_a * (simplex.p.weight * inverse) +
                           simplex.q.support_on_a * (simplex.q.weight * inverse) +
                           simplex.r.support_on_a * (simplex.r.weight * inverse);
    return {best.depth, best.normal, witness};
}

}  // namespace phys_collision::collision_tasks::tootbird
