#pragma once

#include "rararerud_core/model/model.hpp"

namespace rararerud_core::model {

/// Adds, in this order through `add_module`, the plug-in sets holding the
/// core's built-in plug-ins and the report switch (off), as
/// `Model::make_default` does after the identity:
///   constraint plug-ins: `BuildJointFriction`, `BuildJointPosLimitConstraints`;
///   explicit-force plug-ins: `BuildJointSpringForces`, `BuildJointPosLimitForces`;
///   implicit-damping plug-ins: `BuildJointDamping`;
///   `ConstraintsReportModel` with the switch 0.
/// Stops with "data already exists {}" when the model already holds one of them.
void install_builtin_plugins(Model& model);

}  // namespace rararerud_core::model
