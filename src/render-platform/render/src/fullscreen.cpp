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
    desc.cull = VK_CULL_MODE_NONE;
    desc.color_targets = {{format}};
    desc.layout.sets = {layout};
    return desc;
}

void draw_fullscreen(gpu::CommandRecorder& commands, const gpu::ImageView& target, gpu::PipelineId pipeline, VkDescriptorSet group) {
    const gpu::ColorAttachment attachment{target, VkClearColorValue{{0.0f, 0.0f, 0.0f, 0.0f}}};
    commands.begin_rendering({std::span(&attachment, 1)});
    commands.bind_pipeline(pipeline);
    commands.bind_group(0, group);
    commands.draw(3);
    commands.end_rendering();
}

}  // namespace render_platform::render
