// The prepass and the lighting id pass of a view drawn through the phases.

#include "forward_renderer.hpp"

#include <render_platform/render/fullscreen.hpp>

namespace render_platform::render::detail {

// Records the two passes that fill a phased view's helper images. record_prepass draws the items
// into the depth and into whichever optional colour images the view has; record_lighting_id then
// samples the G-buffer from that pass and writes the lighting id image as a depth attachment.
void ForwardRenderer::record_prepass(gpu::CommandRecorder& commands, const PreparedView& prepared, VkDescriptorSet view_set,
                                     VkDescriptorSet draw_set) {
    commands.use(prepared.depth, gpu::Access::depth_attachment);
    gpu::ColorAttachment colors[4];
    std::size_t count = 0;
    for (const std::optional<gpu::Image>* image : {&prepared.normals, &prepared.motion_vectors, &prepared.gbuffer, &prepared.skipped_lights}) {
        // An absent image leaves no gap: with normals but no motion vectors, the G-buffer takes
        // slot 1, the same location add_prepass_targets gives it.
        if (!*image) continue;
        commands.use(**image, gpu::Access::color_attachment);
        colors[count].view = (*image)->view();
        colors[count].clear = VkClearColorValue{};
        ++count;
    }
    const gpu::DepthAttachment depth{prepared.depth.view(), 0.0f};
    commands.begin_rendering({std::span<const gpu::ColorAttachment>(colors, count), &depth});
    set_view_rect(commands, prepared.view);
    draw_items(commands, prepared, view_set, draw_set, Items::prepass);
    commands.end_rendering();
}

void ForwardRenderer::record_lighting_id(gpu::CommandRecorder& commands, const PreparedView& prepared) {
    commands.use(*prepared.gbuffer, gpu::Access::sampled);
    commands.use(*prepared.lighting_id, gpu::Access::depth_attachment);
    const gpu::DepthAttachment depth{prepared.lighting_id->view(), 0.0f};
    commands.begin_rendering({std::span<const gpu::ColorAttachment>(), &depth});
    // Rendering has already begun, so if the pipeline does not bind, the image is still cleared to
    // 0 and rendering still ends properly.
    if (commands.bind_pipeline(*lighting_id_pipeline_)) {
        const gpu::BindingResource gbuffer{0, prepared.gbuffer->view()};
        commands.bind_group(0, context_->bindings().group(texture_layout_, std::span(&gbuffer, 1)));
        set_fullscreen_rect(commands, prepared.view);
        commands.draw(3);
    }
    commands.end_rendering();
}

}  // namespace render_platform::render::detail
