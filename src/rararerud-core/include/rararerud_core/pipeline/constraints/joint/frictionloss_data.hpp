#pragma once

#include "rararerud_core/pipeline/constraints/joint/lambda_slot.hpp"

#include <vector>

namespace rararerud_core::pipeline::constraints::joint::frictionloss {

/// One slot per velocity DOF (world component).
struct FrictionLossLambdas {
    std::vector<LambdaSlot> slots;

    friend bool operator==(const FrictionLossLambdas&, const FrictionLossLambdas&) = default;
};

}  // namespace rararerud_core::pipeline::constraints::joint::frictionloss
