#pragma once

// Gives a model assembled through the scene builder its broad phase: the
// bounds, the ignored pairs and self-collision groups, the algorithm with
// its filters, and the two stages.

#include "rararerud_broadphase/impls/model.hpp"

#include "rararerud_core/graph/compute_graph.hpp"
#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/model.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace rararerud_broadphase::impls::builder {

using model::ApparentModel;
using model::IgnoreCollisionGroup;

/// What the scene says about collisions, beyond its low-level scene.
struct BroadPhaseSceneOptions {
    /// Replaces every collider's margin when set.
    std::optional<float> override_contact_margin;
    /// Pairs of link names whose own colliders never collide with each other.
    std::vector<std::array<std::string, 2>> collision_ignores;
    /// The compiled apparent model: link names, parents and self-collision
    /// switches, and the colliders of every geometry.
    const ApparentModel* links = nullptr;
};

/// The ignored collider pairs of `ignores` (only the two links' own
/// geometries count). `BroadPhaseCompileError` "invalid link id: {}" for a
/// name no link has.
broad_phase::filter::CollisionIgnores build_collision_ignores(const std::vector<std::array<std::string, 2>>& ignores,
                                                              const ApparentModel& links);

/// The BVH broad phase with the filters the scene needs: the self-collision
/// filters when a collider has a group, the ignore filter when a pair is ignored.
std::shared_ptr<const broad_phase::ExecuteBroadPhase> choose_algorithm(
    const rararerud_core::model::scene::LowPhyScene& scene,
    std::vector<std::optional<IgnoreCollisionGroup>> collider_groups, broad_phase::filter::CollisionIgnores ignores);

/// Adds `BroadPhaseAlgorithm` and `BroadPhaseModel` to `model`, which holds
/// its `LowPhyScene`, height-field set and options. Everything is computed
/// before the model changes, so a failure leaves it as it was.
void install_broad_phase(rararerud_core::model::Model& model, const BroadPhaseSceneOptions& options);

/// Adds `BroadPhase` after `ForwardKinematic`, then `BroadPhaseReportStage`
/// after `BroadPhase` (the step graph and the kinematics graph both get them).
void add_broad_phase_stages(rararerud_core::graph::ComputeGraph<rararerud_core::graph::StepContext>& graph);

}  // namespace rararerud_broadphase::impls::builder
