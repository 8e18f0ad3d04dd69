#pragma once

// The batch world: recording of the copies, the build, the per-frame
// synchronisation, world removal, PNG capture and shut-down, with the
// linearisation of its outputs. Needs the render step's `RenderPlugin`.
//
//   Update: on_batch_entity_added -> build_batch_world
//   PostUpdate (after transform propagation): sync_transforms
//   Batch3d (after the post-resolve pass): linearization_compute, in the
//   set "LinearizationLabel"

#include <basic_render/plugin.hpp>

#include <render_platform/app/plugin.hpp>

namespace batch_render {

/// Adds the linearisation (`LinearComputePlugin`).
class LinearComputePlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

/// Adds `LinearComputePlugin` and `basic_render::OverrideCorePlugin`, the
/// observers of the batch-world events, the resources and the systems.
class BatchRenderPlugin final : public render_platform::app::Plugin {
public:
    /// Passed to the override core.
    basic_render::OverrideCorePlugin core;

    void build(render_platform::app::App& app) override;
};

}  // namespace batch_render
