/*
 * Builds one compute pipeline per render mode from a single shader source, each with its own
 * define, and records the dispatches that turn output images into buffers. The constructor only
 * queues the pipelines, so recording first checks that the one it needs is ready. Set 0 holds the
 * storage buffer and the images, set 1 the uniform; the layouts chosen while recording have to
 * agree with those the pipeline was queued with.
 */
#include "linearization_pass.hpp"

#include <array>
#include <span>
#include <string>
#include <utility>

namespace batch_render::detail {
namespace gpu = render_platform::gpu;
using types::BatchRenderMode;

namespace {

constexpr const char* kShader = "batch_render/linearization.glsl";

// Binding numbers follow the order of the list, starting at 0, so reordering the types at a call
// site changes the bindings the shader must declare.
gpu::BindGroupLayout layout(gpu::GpuContext& context, std::initializer_list<gpu::BindingType> types) {
    std::vector<gpu::BindingLayoutEntry> entries;
    std::uint32_t binding = 0;
    for (const gpu::BindingType type : types) entries.push_back({binding++, type, VK_SHADER_STAGE_COMPUTE_BIT, 1});
    return context.bindings().layout(entries);
}

}  // namespace

LinearizationPipeline::LinearizationPipeline(gpu::GpuContext& context) : context_(&context) {
    using T = gpu::BindingType;
    color_f32_layout_ = layout(context, {T::storage_buffer, T::sampled_image});
    color_u32_layout_ = layout(context, {T::storage_buffer, T::sampled_image});
    depth_f32_layout_ = layout(context, {T::storage_buffer, T::sampled_image});
    color_depth_f32_layout_ = layout(context, {T::storage_buffer, T::sampled_image, T::sampled_image});
    para_layout_ = layout(context, {T::uniform_buffer});
    struct Variant {
        BatchRenderMode mode;
        const char* define;
        const gpu::BindGroupLayout* textures;
    };
    // The table points at the member layouts, so they have to be assigned before the loop below
    // copies them into the descriptions.
    const Variant variants[] = {
        {BatchRenderMode::Rgb, "RGB", &color_f32_layout_},
        {BatchRenderMode::Rgba, "RGBA", &color_f32_layout_},
        {BatchRenderMode::LinearUnnormalizedDepth, "LINEARDEPTH", &depth_f32_layout_},
        {BatchRenderMode::RgbDepth, "RGBDEPTH", &color_depth_f32_layout_},
        {BatchRenderMode::Segmentation, "SEGMENTATION", &color_u32_layout_},
    };
    for (const Variant& variant : variants) {
        gpu::ComputePipelineDesc desc;
        desc.label = std::string("linearization ") + variant.define;
        desc.compute = gpu::ShaderSource{kShader, gpu::ShaderStage::compute, {{variant.define}}};
        desc.layout.sets = {*variant.textures, para_layout_};
        // Stored under the mode's numeric value, because the lookup indexes the array with the
        // same cast. The modes therefore have to stay within 0 to 4.
        pipelines_[static_cast<std::size_t>(variant.mode)] = context.pipelines().queue(std::move(desc));
    }
}

bool LinearizationPipeline::record(gpu::CommandRecorder& commands, const LinearizationTarget& target) {
    const gpu::PipelineId id = pipeline(target.mode);
    if (context_->pipelines().state(id) != gpu::PipelineState::ready) return false;
    // Binding 0 is the output buffer for every mode; the images follow from binding 1. The count
    // starts at 2 for the buffer and one image and rises to 3 only when colour and depth are both
    // present.
    std::array<gpu::BindingResource, 3> textures{gpu::BindingResource{0, gpu::BufferBinding{target.buffer}}};
    std::size_t count = 2;
    const gpu::BindGroupLayout* textures_layout = &color_f32_layout_;
    if (target.color && target.depth) {
        textures[1] = {1, target.color->view()};
        textures[2] = {2, target.depth->view()};
        count = 3;
        textures_layout = &color_depth_f32_layout_;
    } else if (target.color) {
        textures[1] = {1, target.color->view()};
        textures_layout = target.mode == BatchRenderMode::Segmentation ? &color_u32_layout_ : &color_f32_layout_;
    } else {
        textures[1] = {1, target.depth->view()};
        textures_layout = &depth_f32_layout_;
    }
    const gpu::BindingResource para{0, gpu::BufferBinding{target.parameters}};
    const VkDescriptorSet texture_group = context_->bindings().group(*textures_layout, std::span(textures.data(), count));
    const VkDescriptorSet para_group = context_->bindings().group(para_layout_, std::span(&para, 1));
    // The accesses are declared before the dispatch, so the images are readable and the buffer
    // writable by the time the shader runs.
    if (target.color) commands.use(*target.color, gpu::Access::sampled);
    if (target.depth) commands.use(*target.depth, gpu::Access::sampled);
    commands.use(target.parameters, gpu::Access::uniform);
    commands.use(target.buffer, gpu::Access::storage_write);
    if (!commands.bind_pipeline(id)) return false;
    commands.bind_group(0, texture_group);
    commands.bind_group(1, para_group);
    // The dispatch covers the whole texture, not a single tile: 640x480 takes 80x60 groups.
    commands.dispatch(linearization::workgroups_per_side(target.width), linearization::workgroups_per_side(target.height), 1);
    return true;
}

}  // namespace batch_render::detail
