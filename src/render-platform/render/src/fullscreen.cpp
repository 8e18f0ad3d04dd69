/*
 * Building blocks for passes that cover a whole view with one fragment shader. fullscreen_pipeline
 * describes the pipeline, with one colour target and one bind group layout, and draw_fullscreen
 * records a complete pass with it, binding the group at set 0. set_fullscreen_rect limits drawing
 * to the view's rectangle.
 */
#include <render_platform/render/fullscreen.hpp>

#include <span>
#include <utility>

namespace render_platform::render {

gpu::GraphicsPipelineDesc fullscreen_pipeline(std::string label, gpu::ShaderSource fragment, gpu::Format format,
                                              const gpu::BindGroupLayout& layout) {
    gpu::GraphicsPipelineDesc desc;
    desc.label = std::move(label);
    desc.vertex = {"render/fullscreen.vert", gpu::ShaderStage::vertex};
    desc.fragment = std::move(fragment);
    // Culling is off, so the winding of the triangle doesn't matter.
    desc.cull = VK_CULL_MODE_NONE;
    desc.color_targets = {{format}};
    desc.layout.sets = {layout};
    return desc;
}

void set_fullscreen_rect(gpu::CommandRecorder& commands, const ExtractedView& view) {
    commands.set_viewport(static_cast<float>(view.position.x()), static_cast<float>(view.position.y()), static_cast<float>(view.size.x()),
                          static_cast<float>(view.size.y()), 0.0f, 1.0f);
    commands.set_scissor(static_cast<std::int32_t>(view.position.x()), static_cast<std::int32_t>(view.position.y()), view.size.x(), view.size.y());
}

void draw_fullscreen(gpu::CommandRecorder& commands, const gpu::ImageView& target, gpu::PipelineId pipeline, VkDescriptorSet group) {
    const gpu::ColorAttachment attachment{target, VkClearColorValue{{0.0f, 0.0f, 0.0f, 0.0f}}};
    commands.begin_rendering({std::span(&attachment, 1)});
    commands.bind_pipeline(pipeline);
    commands.bind_group(0, group);
    // Three vertices make one triangle. No vertex buffer is bound, so the vertex shader has to
    // work out the positions itself.
    commands.draw(3);
    commands.end_rendering();
}

}  // namespace render_platform::render
