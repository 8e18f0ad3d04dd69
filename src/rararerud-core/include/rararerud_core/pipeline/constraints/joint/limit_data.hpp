#pragma once

#include "rararerud_core/pipeline/constraints/joint/lambda_slot.hpp"

#include <vector>

namespace rararerud_core::pipeline::constraints::joint::limit {

/// Warm-start slots of the joint limits (world component).
struct JointLimitData {
    /// One per `DofLimit` of the scene.
    std::vector<LambdaSlot> dof_limits;
    /// One per `SphericalLimit` of the scene.
    std::vector<LambdaSlot> spherical_limits;

    friend bool operator==(const JointLimitData&, const JointLimitData&) = default;
};

}  // namespace rararerud_core::pipeline::constraints::joint::limit
