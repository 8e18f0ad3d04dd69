/*
 * Describes the space a chain moves in as one bound per position coordinate, and offers distance,
 * interpolation, sampling and normalization over it. Circular coordinates take the shorter way
 * round through wrap_delta; the others are treated as plain numbers.
 */
#include "motion_planner/state_space.hpp"

#include <rararerud_core/algorithm/forward_kinematics.hpp>
#include <rararerud_core/model/joint.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace motion_planner {

namespace {

void check_bound(const JointBound& b, const std::string& what) {
    // Written so that NaN fails as well. The width is tested on its own because two finite limits
    // such as -3e38 and 3e38 overflow when subtracted, which would spoil sample_uniform.
    if (!std::isfinite(b.lower) || !std::isfinite(b.upper) || !(b.lower <= b.upper) ||
        !std::isfinite(b.upper - b.lower)) {
        throw JointSpaceError(fmt::format("joint position limits of {} must be finite with lower <= upper: [{}, {}]",
                                          what, vorrik_utils::format::debug_f32(b.lower),
                                          vorrik_utils::format::debug_f32(b.upper)));
    }
}

}  // namespace

// Subtracts the nearest whole number of turns, leaving about [-pi, pi]: 6.0 becomes roughly
// -0.283.
float wrap_delta(float d) { return d - std::round(d / kTwoPi) * kTwoPi; }

JointSpace::JointSpace(std::vector<JointBound> bounds) : bounds_(std::move(bounds)) {
    for (std::size_t i = 0; i < bounds_.size(); ++i) check_bound(bounds_[i], fmt::format("coordinate {}", i));
}

JointSpace JointSpace::from_chain(const rararerud_core::model::scene::LowPhyScene& scene,
                                  const rararerud_hl::model::chain::LinkChain& chain,
                                  const std::function<std::string(std::uint64_t)>& joint_name) {
    namespace joint = rararerud_core::model::joint;
    std::vector<JointBound> bounds;
    for (const std::uint64_t l : chain.low_links) {
        const joint::LowJoint& j = rararerud_core::algorithm::forward_kinematics::link_joint(scene, l);
        const bool one = j.kind == joint::kHinge || j.kind == joint::kSlide;
        // Only hinges and slides that carry a limit take their bounds from the scene, and these
        // are not circular even for a hinge.
        if (one && j.limit_index != rararerud_core::kNoIndex) {
            const auto& limit = vorrik_utils::check::at(scene.dof_constraints.dof_limits, j.limit_index);
            JointBound b{limit.lower, limit.upper, false};
            check_bound(b, fmt::format("joint {}", vorrik_utils::format::quoted(joint_name(scene.links.at(l).joint))));
            bounds.push_back(b);
        } else {
            // Adds one bound per position coordinate, so the bounds stay aligned with the
            // configuration vector even for joints with several coordinates.
            bounds.insert(bounds.end(), j.num_pos(), JointBound{-kPi, kPi, j.kind == joint::kHinge});
        }
    }
    // The limits were already checked under their joint names, so they are moved in directly
    // instead of passing through the constructor's check again.
    JointSpace out({});
    out.bounds_ = std::move(bounds);
    return out;
}

float JointSpace::distance(std::span<const float> a, std::span<const float> b, std::size_t limit) const {
    // The shortest length wins, so a caller can use limit to compare leading coordinates only.
    const std::size_t n = std::min({a.size(), b.size(), bounds_.size(), limit});
    float sum = -0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        float d = b[i] - a[i];
        if (bounds_[i].circular) d = wrap_delta(d);
        sum += d * d;
    }
    return std::sqrt(sum);
}

void JointSpace::interpolate(std::span<const float> a, std::span<const float> b, float t,
                             std::span<float> out) const {
    for (std::size_t i = 0; i < bounds_.size(); ++i) {
        const float ai = vorrik_utils::check::at(a, i);
        float w = vorrik_utils::check::at(b, i) - ai;
        if (bounds_[i].circular) w = wrap_delta(w);
        // The result is not wrapped back: going from 3.0 to -3.0 on a circular coordinate ends
        // near 3.283 at t = 1.
        vorrik_utils::check::at(out, i) = ai + t * w;
    }
}

void JointSpace::sample_uniform(std::span<float> out, Xoshiro256pp& rng) const {
    const std::size_t n = std::min(bounds_.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = bounds_[i].lower + (bounds_[i].upper - bounds_[i].lower) * rng.next_fraction23();
    }
}

void JointSpace::normalize(std::span<float> q, std::size_t limit) const {
    const std::size_t n = std::min({q.size(), bounds_.size(), limit});
    for (std::size_t i = 0; i < n; ++i) {
        const JointBound& b = bounds_[i];
        if (b.circular) {
            // fmod leaves a value strictly within one turn of zero, so a single correction
            // suffices: 4.0 becomes about -2.283.
            float y = std::fmod(q[i], kTwoPi);
            if (y > kPi) y -= kTwoPi;
            if (y < -kPi) y += kTwoPi;
            q[i] = y;
        } else {
            q[i] = std::clamp(q[i], b.lower, b.upper);
        }
    }
}

}  // namespace motion_planner
