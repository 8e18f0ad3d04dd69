#pragma once

// One force and one torque per active contact from its rows' solved impulses.

#include "rararerud_core/graph/step_context.hpp"

namespace rararerud_collision::low::force {

/// Fills the step scratch's `ContactForces`: each row's own impulse along its
/// axis, divided by the time step; normal and slide rows make the force, spin
/// and roll rows the torque. Nothing without a `ContactModel`; empty lists
/// when the model does not compute forces or the world has no contacts.
void compute_contact_forces(rararerud_core::graph::StepContext ctx);

/// The step stage of `compute_contact_forces`.
struct ComputeContactForces {
    void run(rararerud_core::graph::StepContext ctx) const { compute_contact_forces(ctx); }
};

}  // namespace rararerud_collision::low::force
