#pragma once

// The joint space of a chain: per position coordinate its bounds and whether
// it wraps around at ±π, with the distance, interpolation and sampling the
// search and shortcutting share.

#include "motion_planner/random.hpp"

#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/model/chain.hpp>
#include <tarquen_math/angles.hpp>
#include <vorrik_utils/error.hpp>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace motion_planner {

using tarquen_math::kPi;
using tarquen_math::kTwoPi;

/// A chain joint whose position limits cannot be sampled.
class JointSpaceError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

struct JointBound {
    float lower = -kPi;
    float upper = kPi;
    bool circular = false;

    friend bool operator==(const JointBound&, const JointBound&) = default;
};

/// `d` taken the shorter way round: d − N(d / 2π)·2π, N rounding halves away
/// from zero.
float wrap_delta(float d);

class JointSpace {
public:
    /// Bounds must be finite and ordered; `JointSpaceError` naming the
    /// coordinate otherwise, so that sampling never meets an empty range.
    explicit JointSpace(std::vector<JointBound> bounds);

    /// One entry per chain position coordinate, in chain order. A limit
    /// that is reversed or not finite is refused with `JointSpaceError`
    /// naming the joint (`joint_name` maps a low joint index to its name).
    static JointSpace from_chain(const rararerud_core::model::scene::LowPhyScene& scene,
                                 const rararerud_hl::model::chain::LinkChain& chain,
                                 const std::function<std::string(std::uint64_t)>& joint_name);

    std::size_t size() const { return bounds_.size(); }
    const std::vector<JointBound>& bounds() const { return bounds_; }

    float distance(std::span<const float> a, std::span<const float> b) const {
        return distance(a, b, bounds_.size());
    }
    /// The distance over at most `limit` leading coordinates.
    float distance(std::span<const float> a, std::span<const float> b, std::size_t limit) const;
    void interpolate(std::span<const float> a, std::span<const float> b, float t, std::span<float> out) const;
    void sample_uniform(std::span<float> out, Xoshiro256pp& rng) const;
    /// Wraps circular coordinates into [−π, π] and clamps the others into
    /// their bounds, over at most `limit` leading coordinates.
    void normalize(std::span<float> q, std::size_t limit) const;

private:
    std::vector<JointBound> bounds_;
};

}  // namespace motion_planner
