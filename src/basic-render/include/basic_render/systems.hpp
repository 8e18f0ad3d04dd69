#pragma once

// The systems of the override core, for tests and for callers that run the
// steps themselves. `OverrideCorePlugin` schedules them.

#include <render_platform/app/world.hpp>

namespace basic_render {

namespace multi_view {
/// PostUpdate: every batch camera gets the render graph "Batch3d" (a
/// changed label is put back).
void configure_batch_camera_render_graph(render_platform::app::World& world);
/// Batch3d: `ExtractedBatchCamera` of every batch camera and
/// `BatchSceneCount`. A camera with more views than tiles is refused for the
/// frame with an error naming it, and draws nothing.
void extract_cameras(render_platform::app::World& world);
}  // namespace multi_view

namespace overrides {
/// Batch3d: wipes a view's pipeline keys when it becomes overridden or
/// changes mode; forgets views that are no longer overridden.
void check_views_need_specialization(render_platform::app::World& world);
/// Batch3d: draws every overridden view (segmentation, depth, batched
/// colour) into its override images.
void override_pass(render_platform::app::World& world);
}  // namespace overrides

namespace resolve {
/// PostUpdate: a camera whose view target the post-resolve pass rewrites
/// whole (depth mode; segmentation mode with resolve key 0 or 1 and a
/// product) gets the render graph "Batch3d", so the render step does not draw
/// it first; back in another mode it gets "Core3d" again.
void configure_resolved_camera_render_graph(render_platform::app::World& world);
/// Batch3d: resolves the products of segmentation, depth and batched colour
/// views into the cameras' view targets.
void post_resolve_pass(render_platform::app::World& world);
}  // namespace resolve

}  // namespace basic_render
