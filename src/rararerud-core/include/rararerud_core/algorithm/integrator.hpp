#pragma once

// Position integration of one step (semi-implicit Euler): the solve has
// produced the end-of-step velocities, and positions advance with them.

#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/model/link.hpp"

#include <array>
#include <span>

namespace rararerud_core::algorithm::integrator {

/// q + (dt/2)·(q ⊗ (ω, 0)), renormalised; q = (x, y, z, w) and ω is the
/// angular velocity in the rotating frame.
std::array<float, 4> integrate_quaternion(const std::array<float, 4>& q, const std::array<float, 3>& omega, float dt);

/// Advances `pos` by one step of `vel` for every joint of `links` but the
/// world link: hinge, slide and translation coordinates linearly, ball
/// quaternions by `integrate_quaternion`. An empty link list or an index
/// outside `joints`, `vel` or `pos` is a broken invariant.
void integrate_position(std::span<const model::link::Link> links, const model::joint::JointSet& joints,
                        std::span<const float> vel, std::span<float> pos, float dt);

}  // namespace rararerud_core::algorithm::integrator
