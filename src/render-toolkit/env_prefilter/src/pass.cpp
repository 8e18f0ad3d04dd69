#include <render_toolkit/env_prefilter/env_prefilter.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/render_device.hpp>

#include <vorrik_log/log.hpp>

#include <array>
#include <span>
#include <string>

namespace render_toolkit::env_prefilter {
namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
namespace render = render_platform::render;

namespace {

constexpr std::string_view kLogTarget = "render_toolkit::env_prefilter";
constexpr std::uint32_t kFaces = 6;

struct ReadyImages {
    gpu::Image source;
    gpu::Image diffuse;
    gpu::Image specular;
};

template <class T>
gpu::Buffer uniform_buffer(gpu::GpuContext& context, const char* label, const T& record) {
    gpu::Buffer buffer = context.create_buffer({label, sizeof(T), gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst});
    context.write_buffer(buffer, 0, std::as_bytes(std::span(&record, 1)));
    return buffer;
}

std::string texture_name(const io::texture::ImageHandle& source) {
    const std::optional<app::AssetPath>* path = source.path();
    if (path != nullptr && path->has_value()) return (*path)->to_string();
    return app::debug_string(source.id().untyped().value);
}

// One fullscreen triangle into `target`, cleared first.
void draw_face(gpu::CommandRecorder& commands, const gpu::ImageView& target, gpu::PipelineId pipeline, VkDescriptorSet group) {
    const gpu::ColorAttachment attachment{target, VkClearColorValue{{0.0f, 0.0f, 0.0f, 0.0f}}};
    commands.begin_rendering({std::span(&attachment, 1)});
    commands.bind_pipeline(pipeline);
    commands.bind_group(0, group);
    commands.draw(3);
    commands.end_rendering();
}

class Run {
public:
    Run(gpu::GpuContext& context, const EnvPrefilterPipelines& pipelines, const gpu::Sampler& sampler, const ReadyImages& images)
        : context_(context), pipelines_(pipelines), sampler_(sampler), images_(images) {}

    void record(gpu::Frame& frame) {
        const gpu::Image intermediate = context_.create_image({"env_prefilter_intermediate", SPECULAR_SIZE, SPECULAR_SIZE, kFaces,
                                                               SPECULAR_LEVELS, gpu::Format::rgba16_float, gpu::ImageKind::cube,
                                                               gpu::ImageUsage::copy_src | gpu::ImageUsage::copy_dst |
                                                                   gpu::ImageUsage::sampled | gpu::ImageUsage::color_attachment});
        frame.add_pass("equirect_to_cubemap", [&](gpu::CommandRecorder& commands) { equirect(commands, intermediate); });
        frame.add_pass("mip_downsample", [&](gpu::CommandRecorder& commands) { mip_chain(commands, intermediate); });
        frame.add_pass("diffuse_convolution", [&](gpu::CommandRecorder& commands) { diffuse(commands, intermediate); });
        for (std::uint32_t mip = 0; mip < SPECULAR_LEVELS; ++mip) {
            frame.add_pass("specular_convolution", [&](gpu::CommandRecorder& commands) { specular(commands, intermediate, mip); });
        }
    }

private:
    void equirect(gpu::CommandRecorder& commands, const gpu::Image& intermediate) {
        commands.use(images_.source, gpu::Access::sampled);
        for (std::uint32_t face = 0; face < kFaces; ++face) {
            const gpu::Buffer uniforms = uniform_buffer(
                context_, "env_prefilter_face_uniform", FaceUniforms{face, SPECULAR_SIZE, images_.source.width(), images_.source.height()});
            const std::array<gpu::BindingResource, 2> resources{{{0, images_.source.view()}, {1, gpu::BufferBinding{uniforms}}}};
            const VkDescriptorSet group = context_.bindings().group(pipelines_.equirect_layout, resources);
            draw_face(commands, intermediate.view(gpu::ImageKind::d2, face, 1, 0, 1), pipelines_.equirect_pipeline, group);
        }
    }

    // A level cannot be drawn while the level above it of the same image is
    // sampled (the image has one layout), so each level is drawn into a
    // scratch image and copied across.
    void mip_chain(gpu::CommandRecorder& commands, const gpu::Image& intermediate) {
        const gpu::Image scratch = context_.create_image({"env_prefilter_mip_scratch", SPECULAR_SIZE / 2, SPECULAR_SIZE / 2, kFaces,
                                                          SPECULAR_LEVELS - 1, gpu::Format::rgba16_float, gpu::ImageKind::d2_array,
                                                          gpu::ImageUsage::copy_src | gpu::ImageUsage::color_attachment});
        for (std::uint32_t mip = 1; mip < SPECULAR_LEVELS; ++mip) {
            const std::uint32_t size = SPECULAR_SIZE >> mip;
            const gpu::ImageView previous = intermediate.view(gpu::ImageKind::cube, 0, kFaces, mip - 1, 1);
            commands.use(intermediate, gpu::Access::sampled);
            for (std::uint32_t face = 0; face < kFaces; ++face) {
                const gpu::Buffer uniforms = uniform_buffer(context_, "env_prefilter_mip_face_uniform", FaceUniforms{face, size, mip, 0});
                const std::array<gpu::BindingResource, 3> resources{
                    {{0, previous}, {1, sampler_}, {2, gpu::BufferBinding{uniforms}}}};
                const VkDescriptorSet group = context_.bindings().group(pipelines_.mip_downsample_layout, resources);
                draw_face(commands, scratch.view(gpu::ImageKind::d2, face, 1, mip - 1, 1), pipelines_.mip_downsample_pipeline, group);
            }
            commands.copy_image(scratch, mip - 1, intermediate, mip);
        }
        commands.use(intermediate, gpu::Access::sampled);
    }

    void convolve(gpu::CommandRecorder& commands, const gpu::Image& intermediate, const gpu::Image& target, gpu::PipelineId pipeline,
                  const char* label, std::uint32_t mip, float roughness) {
        const std::uint32_t size = gpu::mip_extent(target.width(), mip);
        commands.bind_pipeline(pipeline);
        for (std::uint32_t face = 0; face < kFaces; ++face) {
            commands.use(target, gpu::Access::storage_write);
            const gpu::Buffer uniforms =
                uniform_buffer(context_, label, SpecularUniforms{face, size, roughness, mip, SPECULAR_SIZE, {0, 0, 0}});
            const std::array<gpu::BindingResource, 4> resources{{{0, intermediate.view()},
                                                                 {1, sampler_},
                                                                 {2, gpu::BufferBinding{uniforms}},
                                                                 {3, target.view(gpu::ImageKind::d2, face, 1, mip, 1)}}};
            commands.bind_group(0, context_.bindings().group(pipelines_.convolution_layout, resources));
            commands.dispatch((size + 7) / 8, (size + 7) / 8);
        }
    }

    void diffuse(gpu::CommandRecorder& commands, const gpu::Image& intermediate) {
        convolve(commands, intermediate, images_.diffuse, pipelines_.diffuse_pipeline, "diffuse_face_uniform", 0, 0.0f);
    }

    void specular(gpu::CommandRecorder& commands, const gpu::Image& intermediate, std::uint32_t mip) {
        convolve(commands, intermediate, images_.specular, pipelines_.specular_pipeline, "specular_face_uniform", mip, 0.25f * float(mip));
    }

    gpu::GpuContext& context_;
    const EnvPrefilterPipelines& pipelines_;
    const gpu::Sampler& sampler_;
    const ReadyImages& images_;
};

// The pipeline among the four that failed, if any; otherwise whether all are ready.
struct PipelineCheck {
    const gpu::PipelineId* failed = nullptr;
    bool ready = true;
};

PipelineCheck check_pipelines(const gpu::PipelineCache& cache, const EnvPrefilterPipelines& pipelines) {
    PipelineCheck check;
    for (const gpu::PipelineId* id : {&pipelines.equirect_pipeline, &pipelines.mip_downsample_pipeline, &pipelines.diffuse_pipeline,
                                      &pipelines.specular_pipeline}) {
        const gpu::PipelineState state = cache.state(*id);
        if (state == gpu::PipelineState::failed) return {id, false};
        if (state != gpu::PipelineState::ready) check.ready = false;
    }
    return check;
}

}  // namespace

void env_prefilter_pass(app::World& world) {
    auto extracted = world.get_resource_mut<ExtractedEnvPrefilter>();
    if (!extracted || !extracted.bypass_change_detection().modified) return;
    ExtractedEnvPrefilter& state = extracted.bypass_change_detection();
    if (!state.entry) {
        state.modified = false;
        return;
    }
    const auto* device = world.get_resource<render::RenderDevice>();
    const auto* pipelines = world.get_resource<EnvPrefilterPipelines>();
    const auto* groups = world.get_resource<EnvPrefilterBindGroups>();
    const auto* images = world.get_resource<app::Assets<render::Image>>();
    auto assets = world.get_resource_mut<render::RenderAssets>();
    if (device == nullptr || pipelines == nullptr || groups == nullptr || images == nullptr || !assets) return;
    gpu::GpuContext& context = *device->context;
    context.pipelines().process();
    const PipelineCheck check = check_pipelines(context.pipelines(), *pipelines);
    if (check.failed != nullptr) {
        // A pipeline that failed stays failed: waiting would leave the environment black for good.
        vorrik_log::error(kLogTarget, "env_prefilter: environment \"{}\" is not prefiltered: {}", texture_name(state.entry->source),
                          context.pipelines().failure(*check.failed));
        state.entry.reset();
        state.modified = false;
        return;
    }
    if (!check.ready) return;
    render::RenderAssets& gpu_assets = assets.bypass_change_detection();
    gpu_assets.apply_events(world);
    const gpu::Image* source = gpu_assets.image(*images, state.entry->source.id());
    const gpu::Image* diffuse = gpu_assets.image(*images, state.entry->diffuse.id());
    const gpu::Image* specular = gpu_assets.image(*images, state.entry->specular.id());
    if (source == nullptr || diffuse == nullptr || specular == nullptr) return;

    const ReadyImages ready{*source, *diffuse, *specular};
    {
        gpu::Frame frame = context.begin_frame();
        frame.add_pass("env_prefilter", [&](gpu::CommandRecorder&) {});
        Run(context, *pipelines, groups->sampler, ready).record(frame);
        context.submit(frame);
    }
    if (world.get_resource<EnvPrefilterSettings>() != nullptr && world.get_resource<EnvPrefilterSettings>()->continuous) return;
    state.entry.reset();
    state.modified = false;
    vorrik_log::info(kLogTarget, "env_prefilter: processed entry");
}

}  // namespace render_toolkit::env_prefilter
