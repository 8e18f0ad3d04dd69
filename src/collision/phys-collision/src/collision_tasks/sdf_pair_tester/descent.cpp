/*
 * Searches for a contact between two distance fields from one seed point. optimize_sdf_query_point
 * runs a gradient descent with a shrinking step until the objective settles, and the sample it
 * returns is the input of filtered_sdf_candidate, which pulls it closer to the surfaces, projects
 * it onto each one and derives points, normal and depth. Points and gradients stay in A's frame
 * throughout, because frame.sample delivers them that way. An empty optional means that this seed
 * yields no contact.
 */
#include "phys_collision/collision_tasks/sdf_pair_tester/descent.hpp"

#include <cmath>

namespace phys_collision::collision_tasks::sdf_pair_tester {
namespace {

// Distances this close count as equal: both gradients drive the descent.
constexpr float kTieDistance = 1e-6f;

// The larger distance; NaN in the second takes the first.
float larger(const SdfPairSample& s) { return s.distance_b > s.distance_a ? s.distance_b : s.distance_a; }

float objective(const SdfPairSample& s) { return s.distance_a + s.distance_b + std::abs(larger(s)); }

// The gradient of the larger distance, their mean on a tie.
Eigen::Vector3f leading_gradient(const SdfPairSample& s) {
    if (std::abs(s.distance_a - s.distance_b) < kTieDistance) return (s.gradient_a + s.gradient_b) * 0.5f;
    return s.distance_a > s.distance_b ? s.gradient_a : s.gradient_b;
}

// Zero and NaN both give 0, which drops the leading gradient from the descent direction.
float sign_of(float value) { return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f); }

// The pointer aims into the result, so the result must be a named variable that outlives it.
const SdfPairSample* succeeded(const SdfPairSampleResult& result) { return std::get_if<SdfPairSample>(&result); }

}  // namespace

std::optional<SdfPairSample> optimize_sdf_query_point(const SdfPairFieldView& view_a, const SdfPairFieldView& view_b,
                                                      const SdfPairFrame& frame, const Eigen::Vector3f& seed,
                                                      const SdfPairConfig& config) {
    const SdfPairSampleResult first = frame.sample(view_a, view_b, seed);
    if (succeeded(first) == nullptr) return std::nullopt;
    SdfPairSample current = *succeeded(first);
    float f = objective(current);
    if (!std::isfinite(f)) return std::nullopt;
    const float tolerance_squared = config.gradient_tolerance * config.gradient_tolerance;
    for (std::uint64_t round = 0; round < config.iterations; ++round) {
        // This is the gradient of objective(): the absolute value adds the leading gradient,
        // signed like the larger distance.
        const Eigen::Vector3f direction =
            current.gradient_a + current.gradient_b + sign_of(larger(current)) * leading_gradient(current);
        const float length_squared = direction.squaredNorm();
        // The squared length can overflow to infinity although each component is finite, so both
        // are tested.
        if (!direction.allFinite() || !std::isfinite(length_squared)) return std::nullopt;
        // Tested before the step sizes, so a seed that is already stationary succeeds whatever
        // steps are configured.
        if (length_squared <= tolerance_squared) return current;
        if (config.initial_step < config.min_step) return std::nullopt;
        float step = config.initial_step;
        SdfPairSample trial;
        for (;;) {
            const Eigen::Vector3f point = clamp_point_to_aabb(current.point - step * direction, frame.query_box);
            const SdfPairSampleResult result = frame.sample(view_a, view_b, point);
            // Sufficient decrease: with f 0.3, coefficient 0.1, step 0.05 and squared length 4,
            // the trial may reach at most 0.3 - 0.02 = 0.28. The negated comparison lets a NaN
            // objective through, to be rejected by the finite test after the loop instead of
            // shrinking the step. A failed sample does shrink it.
            if (const SdfPairSample* sampled = succeeded(result);
                sampled != nullptr && !(objective(*sampled) > f + config.armijo_coefficient * step * -length_squared)) {
                trial = *sampled;
                break;
            }
            step *= config.step_shrink;
            if (step < config.min_step) return std::nullopt;
        }
        const float f_trial = objective(trial);
        if (!std::isfinite(f_trial)) return std::nullopt;
        if (std::abs(f - f_trial) <= config.objective_tolerance) return trial;
        current = trial;
        f = f_trial;
    }
    // Running out of rounds is no failure: the last accepted sample is returned, or the seed's own
    // when iterations is 0.
    return current;
}

std::optional<SdfContactCandidate> filtered_sdf_candidate(const SdfPairFieldView& view_a,
                                                          const SdfPairFieldView& view_b, const SdfPairFrame& frame,
                                                          const SdfPairSample& optimized, const SdfPairConfig& config,
                                                          float margin) {
    const float tolerance_squared = config.gradient_tolerance * config.gradient_tolerance;
    SdfPairSample s = optimized;
    // Still apart: step along the leading gradient towards the nearer surface.
    if (const float apart = larger(s); apart > 0.0f) {
        const Eigen::Vector3f g = leading_gradient(s);
        const float g_squared = g.squaredNorm();
        if (g.allFinite() && g_squared > tolerance_squared) {
            const Eigen::Vector3f point =
                clamp_point_to_aabb(s.point - apart * g / std::sqrt(g_squared), frame.query_box);
            const SdfPairSampleResult result = frame.sample(view_a, view_b, point);
            // The step is a first-order guess, so it is kept only if it really lowers the larger
            // distance; otherwise the optimized sample stands.
            if (const SdfPairSample* projected = succeeded(result);
                projected != nullptr && larger(*projected) < apart) {
                s = *projected;
            }
        }
    }
    if (!std::isfinite(s.distance_a) || !std::isfinite(s.distance_b)) return std::nullopt;
    const float ga_squared = s.gradient_a.squaredNorm();
    const float gb_squared = s.gradient_b.squaredNorm();
    // Both gradients are divided by their lengths below. Written as negated comparisons so that
    // NaN is rejected as well.
    if (!(ga_squared > tolerance_squared) || !(gb_squared > tolerance_squared)) return std::nullopt;

    SdfContactCandidate candidate;
    // Each point is the sample moved by its distance along the unit gradient. For unit spheres at
    // x = 0 and x = 1.5 sampled at x = 0.75, both distances are -0.25, point_a lands at x = 1 and
    // point_b at x = 0.5. The gradient gap then gives the normal +X, from A towards B, and the
    // depth is 0.5, positive for overlap.
    candidate.point_a = s.point - s.distance_a * s.gradient_a / std::sqrt(ga_squared);
    candidate.point_b = s.point - s.distance_b * s.gradient_b / std::sqrt(gb_squared);
    const Eigen::Vector3f separation = candidate.point_a - candidate.point_b;
    const float separation_squared = separation.squaredNorm();
    const Eigen::Vector3f gradient_gap = s.gradient_a - s.gradient_b;
    // Sources for the normal in order of preference: the gradient gap, the line between the two
    // points, then B's offset in A's frame. A later one is used only when those before it are too
    // short to normalize.
    if (const float squared = gradient_gap.squaredNorm(); squared > tolerance_squared) {
        candidate.normal = gradient_gap / std::sqrt(squared);
    } else if (separation_squared > tolerance_squared) {
        candidate.normal = separation / std::sqrt(separation_squared);
    } else if (const float squared = frame.c.squaredNorm(); squared > tolerance_squared) {
        candidate.normal = frame.c / std::sqrt(squared);
    } else {
        return std::nullopt;
    }
    candidate.depth = separation.dot(candidate.normal);
    if (!std::isfinite(candidate.depth)) return std::nullopt;
    // For a positive depth, the line between the points must agree with the normal to within
    // separation_cosine, or the candidate is dropped.
    if (candidate.depth > 0.0f && separation_squared > tolerance_squared &&
        (separation / std::sqrt(separation_squared)).dot(candidate.normal) < config.separation_cosine) {
        return std::nullopt;
    }
    if (larger(s) > clamped_margin(margin)) return std::nullopt;
    return candidate;
}

}  // namespace phys_collision::collision_tasks::sdf_pair_tester
