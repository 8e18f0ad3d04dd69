/*
 * Registers the shaders, makes three binding layouts and queues four pipelines on the given
 * context. The two drawing steps use fragment pipelines that write one face at a time, and the two
 * convolutions are compute pipelines sharing one layout. Queuing only starts the work: the
 * returned ids have to be checked in the pipeline cache before use.
 */
#include "pipelines.hpp"

#include "embedded_shaders.hpp"

#include <render_platform/render/render_device.hpp>

#include <array>
#include <string>

namespace render_toolkit::env_prefilter::detail {
namespace gpu = render_platform::gpu;

namespace {

// The target format must equal that of the image views drawn into, here 16-bit float RGBA, which
// keeps radiance above 1.
gpu::GraphicsPipelineDesc face_pipeline(std::string label, std::string fragment, std::vector<gpu::ShaderDefine> defines,
                                        const gpu::BindGroupLayout& layout) {
    gpu::GraphicsPipelineDesc desc;
    desc.label = std::move(label);
    desc.vertex = {"render/fullscreen.vert", gpu::ShaderStage::vertex};
    desc.fragment = gpu::ShaderSource{std::move(fragment), gpu::ShaderStage::fragment, std::move(defines)};
    // A fullscreen draw has no back side to drop, so its winding need not matter.
    desc.cull = VK_CULL_MODE_NONE;
    desc.color_targets = {{gpu::Format::rgba16_float}};
    desc.layout.sets = {layout};
    return desc;
}

// The shader is built with `COMPUTE_PATH` defined, and its bindings must match `layout` as set 0.
gpu::ComputePipelineDesc convolution_pipeline(std::string label, std::string shader, const gpu::BindGroupLayout& layout) {
    gpu::ComputePipelineDesc desc;
    desc.label = std::move(label);
    desc.compute = {std::move(shader), gpu::ShaderStage::compute, {{"COMPUTE_PATH"}}};
    desc.layout.sets = {layout};
    return desc;
}

}  // namespace

EnvPrefilterPipelines queue_pipelines(gpu::GpuContext& context) {
    gpu::ShaderLibrary& library = context.shaders().library();
    render_platform::render::add_render_shaders(library);
    for (const EmbeddedShader& file : embedded_shaders()) {
        // A source registered earlier under the same path wins, which lets a caller substitute a
        // shader before this runs.
        if (library.find(file.path) == nullptr) library.add(std::string(file.path), std::string(file.source));
    }
    using gpu::BindingType;
    constexpr VkShaderStageFlags fragment = VK_SHADER_STAGE_FRAGMENT_BIT;
    constexpr VkShaderStageFlags compute = VK_SHADER_STAGE_COMPUTE_BIT;
    // There is no sampler in this set, so blending between source texels is left to the shader.
    const std::array<gpu::BindingLayoutEntry, 2> equirect{{{0, BindingType::sampled_image, fragment}, {1, BindingType::uniform_buffer, fragment}}};
    const std::array<gpu::BindingLayoutEntry, 3> mip{{{0, BindingType::sampled_image, fragment},
                                                      {1, BindingType::sampler, fragment},
                                                      {2, BindingType::uniform_buffer, fragment}}};
    // The binding numbers and types must agree with both compute shaders. Binding 3 is the output,
    // written as a storage image.
    const std::array<gpu::BindingLayoutEntry, 4> convolution{{{0, BindingType::sampled_image, compute},
                                                              {1, BindingType::sampler, compute},
                                                              {2, BindingType::uniform_buffer, compute},
                                                              {3, BindingType::storage_image, compute}}};
    EnvPrefilterPipelines pipelines;
    // The layouts come first because each pipeline description below takes one of them, and the
    // same layouts are returned for making the bind groups.
    pipelines.equirect_layout = context.bindings().layout(equirect);
    pipelines.mip_downsample_layout = context.bindings().layout(mip);
    pipelines.convolution_layout = context.bindings().layout(convolution);
    gpu::PipelineCache& cache = context.pipelines();
    pipelines.equirect_pipeline = cache.queue(face_pipeline("env_prefilter_equirect", "render_toolkit/env_prefilter/equirect_to_cubemap.frag",
                                                            {{"FRAGMENT_PATH"}}, pipelines.equirect_layout));
    pipelines.mip_downsample_pipeline = cache.queue(
        face_pipeline("env_prefilter_mip_downsample", "render_toolkit/env_prefilter/mip_downsample.frag", {}, pipelines.mip_downsample_layout));
    pipelines.diffuse_pipeline = cache.queue(
        convolution_pipeline("env_prefilter_diffuse", "render_toolkit/env_prefilter/prefilter_diffuse.comp", pipelines.convolution_layout));
    pipelines.specular_pipeline = cache.queue(
        convolution_pipeline("env_prefilter_specular", "render_toolkit/env_prefilter/prefilter_specular.comp", pipelines.convolution_layout));
    return pipelines;
}

}  // namespace render_toolkit::env_prefilter::detail
