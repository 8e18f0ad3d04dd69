#pragma once

namespace rararerud_core::pipeline::constraints::joint {

/// Warm-start slot of one joint constraint row.
struct LambdaSlot {
    /// Impulse of the row in the last solve.
    float lambda = 0.0f;
    /// Whether the row was produced in the current step.
    bool active = false;

    friend bool operator==(const LambdaSlot&, const LambdaSlot&) = default;
};

}  // namespace rararerud_core::pipeline::constraints::joint
