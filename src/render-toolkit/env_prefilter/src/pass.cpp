/*
 * Decides once per frame whether the extracted entry can be prefiltered, and if so records and
 * submits the run. There are three outcomes: an early return that leaves entry and request in
 * place for a retry next frame, a drop with an error when a pipeline failed, and a finished run
 * that clears both. Everything that can fail is checked before a frame is begun, so a waiting
 * entry costs no GPU frame.
 */
#include <render_toolkit/env_prefilter/prefilter_run.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/gpu/frame.hpp>
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/render_device.hpp>

#include <vorrik_log/log.hpp>

#include <optional>
#include <string>

namespace render_toolkit::env_prefilter {
namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
namespace render = render_platform::render;

namespace {

constexpr std::string_view kLogTarget = "render_toolkit::env_prefilter";

// Images without an asset path, such as those built in code, are named by their asset id instead.
std::string texture_name(const io::texture::ImageHandle& source) {
    const std::optional<app::AssetPath>* path = source.path();
    if (path != nullptr && path->has_value()) return (*path)->to_string();
    return app::debug_string(source.id().untyped().value);
}

// The pipeline among the four that failed, if any; otherwise whether all are ready.
struct PipelineCheck {
    // Points into the `EnvPrefilterPipelines` that was checked, so it is valid only as long as
    // that resource is.
    const gpu::PipelineId* failed = nullptr;
    bool ready = true;
};

// A pipeline that is merely not ready does not end the loop: with the first still compiling and
// the fourth failed, the failure is reported at once.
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
        // A request without an entry is used up here; otherwise it would stay raised.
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
    // Advances the queued pipelines before their states are read, so one that becomes ready now
    // can be used in this frame.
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
    // Must precede the lookups below, so that they see images added or changed earlier in this
    // frame.
    gpu_assets.apply_events(world);
    const gpu::Image* source = gpu_assets.image(*images, state.entry->source.id());
    const gpu::Image* diffuse = gpu_assets.image(*images, state.entry->diffuse.id());
    const gpu::Image* specular = gpu_assets.image(*images, state.entry->specular.id());
    // Not an error: a source handle may be reserved long before its image is loaded.
    if (source == nullptr || diffuse == nullptr || specular == nullptr) return;

    {
        gpu::Frame frame = context.begin_frame();
        PrefilterRun(context, *pipelines, groups->sampler, PrefilterImages{*source, *diffuse, *specular}).record(frame);
        context.submit(frame);
    }
    // Leaves before the clearing and the log line, so the next frame repeats the run with the same
    // entry.
    if (world.get_resource<EnvPrefilterSettings>() != nullptr && world.get_resource<EnvPrefilterSettings>()->continuous) return;
    state.entry.reset();
    state.modified = false;
    vorrik_log::info(kLogTarget, "env_prefilter: processed entry");
}

}  // namespace render_toolkit::env_prefilter
