#pragma once

// Solver parameters of a unilateral row from the scene's constraint force
// model: hard rows with restitution and error reduction, force and
// acceleration springs, and springs softened by an impedance curve.

#include "rararerud_core/algorithm/impulse_method/writers.hpp"

#include "tarquen_scene_descriptor/force.hpp"

namespace rararerud_core::pipeline::constraints::force {

using algorithm::impulse_method::UnilateralForceParams;
using tarquen_scene_descriptor::force::ConstraintForceModel;
using tarquen_scene_descriptor::force::Impedance;

/// Bounds of a row's impulse.
struct ImpulseRange {
    float lower = 0.0f;
    float upper = 0.0f;
};

/// Whether the curve changes with the error: |dmax − d0| ≥ 0.001 and width ≥ 0.001.
bool impedance_varies(const Impedance& curve);

/// The curve's value at position error `error`: (d0 + dmax) / 2 when it does
/// not vary, otherwise d0 at zero error rising to dmax at |error| ≥ width
/// through two power-law segments meeting at `middle`. A varying curve with
/// power below 1 stops with "assertion failed: self.power >= 1.0".
float impedance_value(const Impedance& curve, float error);

/// The parameters of a unilateral row with force model `model`, impulse
/// bounds `range`, position error `error`, current velocity `velocity` and
/// time step `dt`; `damping_clamp` raises the damping of acceleration springs
/// and impedance springs to at least 0.5·dt·k − 2/dt.
///
/// Only a divisor of the formulas that is zero stops the step: a zero or NaN
/// spring damping ("constraint spring damping must be non-zero, got {}"), a
/// zero or NaN dmax ("impedance dmax must be non-zero, got {}"), an impedance
/// at or below zero ("impedance must be positive, got {}") and a damping that
/// cancels the impedance term. Every other input, negative damping included,
/// gives the formulas' own result.
UnilateralForceParams ranged_force(const ConstraintForceModel& model, ImpulseRange range, bool damping_clamp,
                                   float error, float velocity, float dt);

}  // namespace rararerud_core::pipeline::constraints::force
