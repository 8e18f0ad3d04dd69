#pragma once

// The mass matrix and bias forces of a test world at its current positions
// and velocities.

#include "../support/model_fixture.hpp"

#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/pipeline/inertia_force.hpp"

namespace dynamics_test {

inline const rararerud_core::pipeline::inertia_force::InertiaMatrixBiasForce& inertia_and_bias(test_support::World& w) {
    rararerud_core::pipeline::forward::ForwardKinematic{}.run(w.ctx());
    rararerud_core::pipeline::inertia_force::ComputeInertiaMatrixBiasForce{}.run_with_mems(
        w.ctx(), vorrik_utils::mem::mem_pool());
    return w.state.components.get<rararerud_core::pipeline::inertia_force::InertiaMatrixBiasForce>();
}

}  // namespace dynamics_test
