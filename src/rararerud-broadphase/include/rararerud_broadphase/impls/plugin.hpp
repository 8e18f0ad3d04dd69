#pragma once

// The broad-phase stages of a step and the per-world size-override update.

#include "rararerud_broadphase/impls/data.hpp"
#include "rararerud_hl/model/geom_sizes.hpp"
#include "rararerud_broadphase/impls/model.hpp"

#include "rararerud_core/graph/step_context.hpp"

#include "vorrik_utils/mem/object.hpp"

namespace rararerud_broadphase::impls::plugin {

/// Finds this step's candidate pairs into the step scratch's `BroadPhasePairs`.
/// With contacts or constraints disabled the pairs are emptied afterwards,
/// unless the model's report flags keep them; the workspace is always refreshed.
/// Reads and writes: docs/step.md.
struct BroadPhase {
    void run_with_mems(rararerud_core::graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const;
};

/// Copies the step scratch's workspace and pairs into the world's state when
/// the model's report flags ask for them, and removes them otherwise.
/// Reads and writes: docs/step.md.
struct BroadPhaseReportStage {
    void run(rararerud_core::graph::StepContext ctx) const;
};

struct GeomSizeUpdateContext {
    const rararerud_core::model::Model& model;
    const model::BroadPhaseModel& broad_phase;
    const rararerud_hl::model::collider::GeomSizes& sizes;
    /// Recompute even when the cache was computed from these sizes.
    bool force = false;
};

/// Recomputes the workspace's override cache (local bounds, node boxes, root
/// grid) from the world's sizes unless it was computed from these very
/// sizes (same object identity and generation). Returns whether it did.
bool update_geom_size_caches(data::BroadPhaseWorkspace& workspace, const GeomSizeUpdateContext& ctx);

}  // namespace rararerud_broadphase::impls::plugin
