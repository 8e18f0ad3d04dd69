#pragma once

// Gives a model assembled through the scene builder its contact handling:
// the contact model, the collision settings, the runtime complex shapes,
// the "contact" constraint plug-in and the contact stages.

#include "rararerud_core/graph/compute_graph.hpp"
#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/sim/world.hpp"
#include "vorrik_utils/error.hpp"

#include <cstdint>
#include <optional>

namespace rararerud_collision::builder {

/// A scene whose contact settings cannot be compiled.
class ContactCompileError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// What the scene's simulation options say about contacts.
struct ContactSceneOptions {
    /// Friction directions per contact: 0 none, 1 the elliptic cone, 2 to 5 a pyramid.
    std::uint64_t friction_model = 2;
    /// Replaces every pair's margin when set.
    std::optional<float> override_contact_margin;
    std::uint64_t sdf_iterations = 10;
    std::uint64_t sdf_initpoints = 40;
};

/// Adds `ContactModel`, `CollisionOptions`, `ComplexLowCollisionShapes` and
/// an empty `ReferenceOverlaps` to `model` (which already has its broad
/// phase) and registers the "contact" constraint plug-in. "Friction model
/// does not allowed more than 5!" (`ContactCompileError`) for more than 5
/// directions, the model unchanged.
void install_contact_handling(rararerud_core::model::Model& model, const ContactSceneOptions& options);

/// The kinematics graph's share: `CollisionStage` after `BroadPhase`.
void add_collision_stage(rararerud_core::graph::ComputeGraph<rararerud_core::graph::StepContext>& graph);

/// The step graph's share: `CollisionStage` after `BroadPhase` and before
/// `BuildExplicitForce` and `UnionStage`, `ComputeContactForces` after
/// `SolveConstraints`, `ContactReportStage` after `ComputeContactForces`,
/// and `ClearAccumulatedForce` after `ContactReportStage`.
void add_contact_stages(rararerud_core::graph::ComputeGraph<rararerud_core::graph::StepContext>& graph);

/// The built-in stages with the broad phase and the contact stages, compiled
/// once per process: the graph to step worlds of models with contacts.
const rararerud_core::sim::StepGraph& contact_step_graph();

}  // namespace rararerud_collision::builder
