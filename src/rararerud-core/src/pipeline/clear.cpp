/*
 * Zeroes the external forces, applied forces and applied accelerations held in the dynamics data,
 * so that values from before this stage do not reach later ones.
 */
#include "rararerud_core/pipeline/clear.hpp"

#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/query.hpp"

#include <algorithm>

namespace rararerud_core::pipeline::clear {

void ClearAccumulatedForce::run(graph::StepContext ctx) const {
    auto& dynamics = query::query<data::dynamics::DynamicsData>(ctx.state.components);
    // External forces are cleared only while the flag is set, so code that writes them must set it
    // or its values stay.
    if (dynamics.has_external_force) {
        std::fill(dynamics.external_forces.begin(), dynamics.external_forces.end(),
                  tarquen_math::spatial::spatial_vec::ForceVector::zero());
        dynamics.has_external_force = false;
    }
    std::fill(dynamics.applied_forces.begin(), dynamics.applied_forces.end(), 0.0f);
    std::fill(dynamics.applied_accelerations.begin(), dynamics.applied_accelerations.end(), 0.0f);
}

}  // namespace rararerud_core::pipeline::clear
