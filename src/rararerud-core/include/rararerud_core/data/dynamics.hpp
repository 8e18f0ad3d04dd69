#pragma once

#include "tarquen_math/spatial/spatial_vec.hpp"

#include <cstdint>
#include <vector>

namespace rararerud_core::data::dynamics {

/// Forces accumulated for the next step; emptied after the solve.
struct DynamicsData {
    /// One wrench per link, in the link's frame.
    std::vector<tarquen_math::spatial::spatial_vec::ForceVector> external_forces;
    /// Per DOF: generalized forces.
    std::vector<float> applied_forces;
    /// Per DOF: generalized accelerations.
    std::vector<float> applied_accelerations;
    bool has_external_force = false;

    /// Adds `force` (in the link's frame) to the link's wrench. `IndexError`
    /// (nothing changed) for a link outside the list.
    void add_external_force(std::uint64_t link, const tarquen_math::spatial::spatial_vec::ForceVector& force);

    friend bool operator==(const DynamicsData&, const DynamicsData&) = default;
};

}  // namespace rararerud_core::data::dynamics
