/*
 * Turns one equirectangular image into a diffuse and a specular cube through an intermediate cube.
 * The source is drawn onto the six faces of level 0, each further level is filtered from the one
 * before, and compute dispatches then convolve the result into the targets. The steps share
 * `intermediate_`, so `record_intermediate` has to come before either convolution and must leave
 * the cube readable for sampling. The pass callbacks capture by reference, locals and parameters
 * included, so they have to run before the recording method returns.
 */
#include <render_toolkit/env_prefilter/prefilter_run.hpp>

#include "embedded_shaders.hpp"

#include <render_platform/render/fullscreen.hpp>
#include <render_platform/render/render_device.hpp>

#include <array>
#include <span>
#include <string>
#include <utility>

namespace render_toolkit::env_prefilter {
namespace gpu = render_platform::gpu;

namespace {

// Both convolutions differ only in label and shader file; sharing `layout` is what lets `convolve`
// serve them both.
gpu::ComputePipelineDesc convolution_pipeline(std::string label, std::string shader, const gpu::BindGroupLayout& layout) {
    gpu::ComputePipelineDesc desc;
    desc.label = std::move(label);
    desc.compute = {std::move(shader), gpu::ShaderStage::compute, {{"COMPUTE_PATH"}}};
    desc.layout.sets = {layout};
    return desc;
}

constexpr std::uint32_t kFaces = 6;

// Copies `record` byte for byte into a new buffer, so `T` must be trivially copyable and laid out
// as the shader's uniform block. Callers make one buffer per face, which keeps the records of
// draws in the same frame apart.
template <class T>
gpu::Buffer uniform_buffer(gpu::GpuContext& context, const char* label, const T& record) {
    gpu::Buffer buffer = context.create_buffer({label, sizeof(T), gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
    context.write_buffer(buffer, 0, std::as_bytes(std::span(&record, 1)));
    return buffer;
}

}  // namespace

// Returns before the pipelines are necessarily usable: the caller has to see all four ready in the
// cache before it builds a `PrefilterRun`.
EnvPrefilterPipelines queue_env_prefilter_pipelines(gpu::GpuContext& context) {
    gpu::ShaderLibrary& library = context.shaders().library();
    render_platform::render::add_render_shaders(library);
    render_platform::render::add_shader_files(library, detail::embedded_shaders());
    using gpu::BindingType;
    constexpr VkShaderStageFlags fragment = VK_SHADER_STAGE_FRAGMENT_BIT;
    constexpr VkShaderStageFlags compute = VK_SHADER_STAGE_COMPUTE_BIT;
    // The source is bound without a sampler. The sampler used elsewhere clamps at the edge,
    // whereas the panorama's first and last columns are neighbours and need wrapping.
    const std::array<gpu::BindingLayoutEntry, 2> equirect{{{0, BindingType::sampled_image, fragment}, {1, BindingType::uniform_buffer, fragment}}};
    const std::array<gpu::BindingLayoutEntry, 3> mip{{{0, BindingType::sampled_image, fragment},
                                                      {1, BindingType::sampler, fragment},
                                                      {2, BindingType::uniform_buffer, fragment}}};
    // One layout for both convolutions: input cube, sampler, uniforms and the output face. A
    // change here has to be made in both shaders and in `convolve`.
    const std::array<gpu::BindingLayoutEntry, 4> convolution{{{0, BindingType::sampled_image, compute},
                                                              {1, BindingType::sampler, compute},
                                                              {2, BindingType::uniform_buffer, compute},
                                                              {3, BindingType::storage_image, compute}}};
    EnvPrefilterPipelines pipelines;
    pipelines.equirect_layout = context.bindings().layout(equirect);
    pipelines.mip_downsample_layout = context.bindings().layout(mip);
    pipelines.convolution_layout = context.bindings().layout(convolution);
    gpu::PipelineCache& cache = context.pipelines();
    pipelines.equirect_pipeline = cache.queue(render_platform::render::fullscreen_pipeline(
        "env_prefilter_equirect",
        {"render_toolkit/env_prefilter/equirect_to_cubemap.frag", gpu::ShaderStage::fragment, {{"FRAGMENT_PATH"}}},
        gpu::Format::rgba16_float, pipelines.equirect_layout));
    pipelines.mip_downsample_pipeline = cache.queue(render_platform::render::fullscreen_pipeline(
        "env_prefilter_mip_downsample", {"render_toolkit/env_prefilter/mip_downsample.frag", gpu::ShaderStage::fragment},
        gpu::Format::rgba16_float, pipelines.mip_downsample_layout));
    pipelines.diffuse_pipeline = cache.queue(
        convolution_pipeline("env_prefilter_diffuse", "render_toolkit/env_prefilter/prefilter_diffuse.comp", pipelines.convolution_layout));
    pipelines.specular_pipeline = cache.queue(
        convolution_pipeline("env_prefilter_specular", "render_toolkit/env_prefilter/prefilter_specular.comp", pipelines.convolution_layout));
    return pipelines;
}

gpu::Sampler create_env_prefilter_sampler(gpu::GpuContext& context) {
    gpu::SamplerDesc desc;
    desc.mag = desc.min = desc.mipmap = gpu::Filter::linear;
    desc.address = gpu::AddressMode::clamp_to_edge;
    // Well above the last level of the intermediate cube, which is 4, so the sampler itself does
    // not cut off any level.
    desc.max_lod = 32.0f;
    desc.label = "env_prefilter_sampler";
    return context.create_sampler(desc);
}

// `context` and `pipelines` are kept by reference and must outlive the run. The intermediate cube
// needs to be a colour attachment for level 0, a copy target for levels 1 to 4, and sampled for
// everything that reads it.
PrefilterRun::PrefilterRun(gpu::GpuContext& context, const EnvPrefilterPipelines& pipelines, gpu::Sampler sampler, PrefilterImages images)
    : context_(context),
      pipelines_(pipelines),
      sampler_(std::move(sampler)),
      images_(std::move(images)),
      intermediate_(context.create_image({"env_prefilter_intermediate", SPECULAR_SIZE, SPECULAR_SIZE, kFaces, SPECULAR_LEVELS,
                                          gpu::Format::rgba16_float, gpu::ImageKind::cube,
                                          gpu::ImageUsage::copy_src | gpu::ImageUsage::copy_dst | gpu::ImageUsage::sampled |
                                              gpu::ImageUsage::color_attachment})) {}

void PrefilterRun::record(gpu::Frame& frame) {
    // Records no commands; it only puts a pass with the run's name ahead of the steps.
    frame.add_pass("env_prefilter", [](gpu::CommandRecorder&) {});
    record_intermediate(frame);
    record_diffuse(frame);
    for (std::uint32_t mip = 0; mip < SPECULAR_LEVELS; ++mip) record_specular(frame, mip);
}

// Leaves all five levels filled and the cube in its sampled state, which both convolutions rely
// on.
void PrefilterRun::record_intermediate(gpu::Frame& frame) {
    frame.add_pass("equirect_to_cubemap", [&](gpu::CommandRecorder& commands) {
        // Declared once before the loop, since all six draws only read the source.
        commands.use(images_.source, gpu::Access::sampled);
        for (std::uint32_t face = 0; face < kFaces; ++face) {
            const gpu::Buffer uniforms = uniform_buffer(
                context_, "env_prefilter_face_uniform", FaceUniforms{face, SPECULAR_SIZE, images_.source.width(), images_.source.height()});
            const std::array<gpu::BindingResource, 2> resources{{{0, images_.source.view()}, {1, gpu::BufferBinding{uniforms}}}};
            const VkDescriptorSet group = context_.bindings().group(pipelines_.equirect_layout, resources);
            // The view picks a single layer and level 0, so each draw fills one whole face of 256
            // x 256.
            render_platform::render::draw_fullscreen(commands, intermediate_.view(gpu::ImageKind::d2, face, 1, 0, 1), pipelines_.equirect_pipeline, group);
        }
    });
    // A level cannot be drawn while the level above it in the same image is
    // sampled (the layer tracks one layout per image), so each level is drawn
    // into a scratch image and copied across.
    frame.add_pass("mip_downsample", [&](gpu::CommandRecorder& commands) {
        // Scratch level n stands for cube level n + 1: its four levels measure 128, 64, 32 and 16,
        // matching levels 1 to 4 of the cube.
        const gpu::Image scratch = context_.create_image({"env_prefilter_mip_scratch", SPECULAR_SIZE / 2, SPECULAR_SIZE / 2, kFaces,
                                                          SPECULAR_LEVELS - 1, gpu::Format::rgba16_float, gpu::ImageKind::d2_array,
                                                          gpu::ImageUsage::copy_src | gpu::ImageUsage::color_attachment});
        for (std::uint32_t mip = 1; mip < SPECULAR_LEVELS; ++mip) {
            // Mip 1 gives 256 >> 1 = 128 and mip 4 gives 16.
            const std::uint32_t size = SPECULAR_SIZE >> mip;
            // Only the level above is visible through this view, so inside the shader it is level
            // 0. Viewing it as a cube lets the filter reach across face edges.
            const gpu::ImageView previous = intermediate_.view(gpu::ImageKind::cube, 0, kFaces, mip - 1, 1);
            // The copy at the end of the previous round left the cube as a copy target, so it has
            // to be made readable again before these draws.
            commands.use(intermediate_, gpu::Access::sampled);
            for (std::uint32_t face = 0; face < kFaces; ++face) {
                // The destination level travels in src_width.
                const gpu::Buffer uniforms = uniform_buffer(context_, "env_prefilter_mip_face_uniform", FaceUniforms{face, size, mip, 0});
                const std::array<gpu::BindingResource, 3> resources{{{0, previous}, {1, sampler_}, {2, gpu::BufferBinding{uniforms}}}};
                const VkDescriptorSet group = context_.bindings().group(pipelines_.mip_downsample_layout, resources);
                render_platform::render::draw_fullscreen(commands, scratch.view(gpu::ImageKind::d2, face, 1, mip - 1, 1), pipelines_.mip_downsample_pipeline, group);
            }
            // Comes after all six faces are drawn, and before the next round, which samples this
            // level.
            commands.copy_image(scratch, mip - 1, intermediate_, mip);
        }
        // The last copy again left the cube as a copy target. `convolve` does not declare its read
        // of the cube, so the change back has to happen here.
        commands.use(intermediate_, gpu::Access::sampled);
    });
}

// Runs one dispatch per face, writing level `mip` of `target`. The pipeline must have been made
// with the shared convolution layout, and `target` must have six layers and allow storage writes.
void PrefilterRun::convolve(gpu::CommandRecorder& commands, const gpu::Image& target, gpu::PipelineId pipeline, const char* label,
                            std::uint32_t mip, float roughness) {
    // The level's own side, not that of level 0: a 256 cube at mip 2 gives 64.
    const std::uint32_t size = gpu::mip_extent(target.width(), mip);
    commands.bind_pipeline(pipeline);
    for (std::uint32_t face = 0; face < kFaces; ++face) {
        commands.use(target, gpu::Access::storage_write);
        // The diffuse shader receives the same record as the specular one because the layout is
        // shared. `SPECULAR_SIZE` here is the side of the intermediate cube being read, not of the
        // target.
        const gpu::Buffer uniforms = uniform_buffer(context_, label, SpecularUniforms{face, size, roughness, mip, SPECULAR_SIZE, {0, 0, 0}});
        const std::array<gpu::BindingResource, 4> resources{{{0, intermediate_.view()},
                                                             {1, sampler_},
                                                             {2, gpu::BufferBinding{uniforms}},
                                                             {3, target.view(gpu::ImageKind::d2, face, 1, mip, 1)}}};
        commands.bind_group(0, context_.bindings().group(pipelines_.convolution_layout, resources));
        // Divides by 8 rounding up, so that a partly filled group at the edge is still dispatched:
        // 16 gives 2 groups per side, 256 gives 32, and a side of 4 would give 1 rather than 0.
        commands.dispatch((size + 7) / 8, (size + 7) / 8);
    }
}

// Writes level 0 only, and the roughness passed is a plain zero because the diffuse result has no
// roughness series.
void PrefilterRun::record_diffuse(gpu::Frame& frame) {
    frame.add_pass("diffuse_convolution", [&](gpu::CommandRecorder& commands) {
        convolve(commands, images_.diffuse, pipelines_.diffuse_pipeline, "diffuse_face_uniform", 0, 0.0f);
    });
}

// `mip` must be below `SPECULAR_LEVELS`. For example, mip 3 writes the 32 x 32 level with
// roughness 0.75. Levels do not depend on each other, as each reads only the intermediate cube.
void PrefilterRun::record_specular(gpu::Frame& frame, std::uint32_t mip) {
    frame.add_pass("specular_convolution", [&](gpu::CommandRecorder& commands) {
        convolve(commands, images_.specular, pipelines_.specular_pipeline, "specular_face_uniform", mip, 0.25f * float(mip));
    });
}

}  // namespace render_toolkit::env_prefilter
