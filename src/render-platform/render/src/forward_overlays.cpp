// The view draws and gizmos drawn over a view's colour.

#include "forward_renderer.hpp"

namespace render_platform::render::detail {

// Draws the registered view draws, then the gizmo lines and points, over the colour an image
// already holds. record_overlays expects rendering to have begun and only adds draws;
// record_overlay_pass begins it with the view's depth attached, sets the view rectangle, calls
// record_overlays and ends it. The registered draws go first, so the gizmos blend over them.
void ForwardRenderer::record_overlays(gpu::CommandRecorder& commands, const PreparedView& prepared, const ViewDraws* view_draws,
                                      VkDescriptorSet view_set, std::uint32_t offset) const {
    const std::uint32_t view_offset[] = {offset};
    if (view_draws != nullptr) {
        ViewDrawTarget target = prepared.draw_target;
        target.view = &prepared.view;
        target.view_set = view_set;
        target.view_offset = offset;
        for (const auto& draw : view_draws->draws) draw->record(commands, target);
    }
    const auto gizmo = [&](gpu::PipelineId id, const gpu::Buffer& buffer, std::uint32_t count) {
        // A pipeline that does not bind skips the gizmos instead of failing the pass.
        if (count == 0 || !commands.bind_pipeline(id)) return;
        commands.bind_group(0, view_set, view_offset);
        commands.bind_vertex_buffer(0, buffer);
        // Each gizmo is one instance of six vertices: 10 lines become draw(6, 10).
        commands.draw(6, count);
    };
    gizmo(prepared.lines, line_buffer_, line_count_);
    gizmo(prepared.points, point_buffer_, point_count_);
}

void ForwardRenderer::record_overlay_pass(gpu::CommandRecorder& commands, const PreparedView& prepared, const ViewDraws* view_draws,
                                          VkDescriptorSet view_set, const gpu::Image& image) const {
    commands.use(prepared.depth, gpu::Access::depth_attachment);
    const gpu::DepthAttachment depth{prepared.depth.view()};
    begin_color(commands, prepared, image, false, &depth);
    set_view_rect(commands, prepared.view);
    record_overlays(commands, prepared, view_draws, view_set, prepared.overlay_offset);
    commands.end_rendering();
}

}  // namespace render_platform::render::detail
