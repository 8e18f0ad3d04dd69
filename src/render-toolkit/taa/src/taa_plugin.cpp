/*
 * Blends the picture of an anti-aliased camera with its history and hooks that work into the app's
 * frame. `build` sets up the shared objects, chained systems then fill one record per camera in
 * `TaaViews::Shared`, and the render node draws from that record. Extraction creates the record,
 * the history step may turn on its reset, and the pipeline and jitter steps act on that flag, so
 * their order matters. The frame count moves on at the end of the chain, which keeps the history
 * roles and the jitter of a frame on the same number.
 */
#include <render_toolkit/taa/taa_plugin.hpp>

#include "embedded_shaders.hpp"

#include <render_platform/app/app.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/type_registry.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/fullscreen.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/view_nodes.hpp>
#include <render_platform/render/views.hpp>

#include <vorrik_log/log.hpp>

#include <span>
#include <vector>

namespace render_toolkit::taa {
namespace app = render_platform::app;
namespace render = render_platform::render;

namespace {

constexpr std::string_view kLogTarget = "render_toolkit::taa";
constexpr const char* kShaderPath = "render_toolkit/taa/taa.frag";

TaaPipeline init_taa_pipeline(gpu::GpuContext& context) {
    TaaPipeline pipeline;
    constexpr VkShaderStageFlags fragment = VK_SHADER_STAGE_FRAGMENT_BIT;
    // The binding numbers must match the resources bound in `record_taa`: 0 view, 1 history, 2
    // motion vectors, 3 depth, 4 nearest and 5 linear sampler.
    const gpu::BindingLayoutEntry entries[] = {
        {0, gpu::BindingType::sampled_image, fragment, 1}, {1, gpu::BindingType::sampled_image, fragment, 1},
        {2, gpu::BindingType::sampled_image, fragment, 1}, {3, gpu::BindingType::sampled_image, fragment, 1},
        {4, gpu::BindingType::sampler, fragment, 1},       {5, gpu::BindingType::sampler, fragment, 1},
    };
    pipeline.layout = context.bindings().layout(entries);
    gpu::SamplerDesc sampler;
    sampler.mipmap = gpu::Filter::nearest;
    sampler.address = gpu::AddressMode::clamp_to_edge;
    sampler.max_lod = 32.0f;
    sampler.mag = sampler.min = gpu::Filter::nearest;
    sampler.label = "taa_nearest_sampler";
    pipeline.nearest_sampler = context.create_sampler(sampler);
    // The same descriptor is reused, so the clamping, the nearest mipmap filter and the LOD limit
    // carry over, and just the filter and the label differ.
    sampler.mag = sampler.min = gpu::Filter::linear;
    sampler.label = "taa_linear_sampler";
    pipeline.linear_sampler = context.create_sampler(sampler);
    // The specializer sets the colour targets.
    pipeline.base = render::fullscreen_pipeline("taa_pipeline", {kShaderPath, gpu::ShaderStage::fragment}, gpu::Format::rgba16_float,
                                                pipeline.layout);
    pipeline.base.color_targets.clear();
    return pipeline;
}

// Records one full-target draw that writes the filtered picture and the new history together. A
// missing requirement ends it early, and the picture then goes on unfiltered.
void record_taa(gpu::GpuContext& context, const TaaPipeline& pipeline, const TaaViews::Shared& shared, const render::ViewNodeContext& node) {
    const auto found = shared.views.find(node.view.entity.to_bits());
    if (found == shared.views.end()) return;
    const TaaView& view = found->second;
    if (view.msaa_samples > 1) {
        vorrik_log::warn(kLogTarget, "Temporal anti-aliasing requires MSAA to be disabled");
        return;
    }
    // A queued pipeline may still be unready, and the preparation leaves a field empty when it
    // finds no format or size for the camera.
    if (!view.pipeline || !view.history || context.pipelines().state(*view.pipeline) != gpu::PipelineState::ready) return;
    const render::ViewTextures& textures = node.textures;
    if (textures.motion_vectors == nullptr) return;
    const TemporalAntiAliasHistoryTextures& history = *view.history;
    // The history pair and the pipeline were made for this main texture.
    if (textures.main.format() != history.written.format() || textures.main.width() != history.written.width() ||
        textures.main.height() != history.written.height()) {
        return;
    }
    // Asked for after the last early return, so a skipped view does not take a destination that it
    // would leave undrawn.
    const render::PostProcessWrite write = node.post_process_write();
    gpu::CommandRecorder& commands = node.commands;
    // Accesses are declared before `begin_rendering` because Vulkan restricts layout transitions
    // inside a rendering instance. The two history textures swap roles between frames, so their
    // accesses are stated anew each time.
    commands.use(write.source, gpu::Access::sampled);
    commands.use(history.read, gpu::Access::sampled);
    commands.use(*textures.motion_vectors, gpu::Access::sampled);
    commands.use(textures.depth, gpu::Access::sampled);
    commands.use(write.destination, gpu::Access::color_attachment);
    commands.use(history.written, gpu::Access::color_attachment);
    const gpu::BindingResource resources[] = {
        {0, write.source.view()},           {1, history.read.view()},           {2, textures.motion_vectors->view()},
        {3, textures.depth.view()},         {4, pipeline.nearest_sampler},      {5, pipeline.linear_sampler},
    };
    const VkDescriptorSet group = context.bindings().group(pipeline.layout, resources);
    const VkClearColorValue transparent{{0.0f, 0.0f, 0.0f, 0.0f}};
    // The order matches the two colour targets set by `TaaPipeline::specialize`: first the
    // filtered view, then the history that the next frame reads.
    const gpu::ColorAttachment colors[] = {{write.destination.view(), transparent}, {history.written.view(), transparent}};
    commands.begin_rendering({colors});
    if (commands.bind_pipeline(*view.pipeline)) {
        commands.bind_group(0, group);
        // The whole target, like the history, also for a camera drawing into a part of it.
        const std::uint32_t width = write.destination.width(), height = write.destination.height();
        commands.set_viewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), node.view.min_depth, node.view.max_depth);
        commands.set_scissor(0, 0, width, height);
        commands.draw(3);
    }
    commands.end_rendering();
}

}  // namespace

void extract_taa_settings(app::World& world) {
    auto views = world.get_resource_mut<TaaViews>();
    if (!views) return;
    TaaViews::Shared& shared = *views.bypass_change_detection().shared;
    // Clearing every mark first lets the final erase find the cameras that the query did not visit
    // or that the loop skipped.
    for (auto& [camera, view] : shared.views) view.extracted = false;
    std::vector<app::Entity>& unbiased = shared.unbiased;
    unbiased.clear();
    for (auto [entity, camera, settings, msaa, bias] :
         world.query<app::Entity, const render::Camera, app::Opt<TemporalAntiAliasing>, app::Opt<const render::Msaa>,
                     app::Opt<const render::MipBias>>()) {
        if (!settings || !camera.is_active) continue;
        TaaView& view = shared.views[entity.to_bits()];
        // Copied before the camera's flag is cleared below; the other way round the reset would
        // not reach the render side.
        view.settings = settings.read();
        view.msaa_samples = msaa != nullptr ? msaa->samples : render::Msaa{}.samples;
        view.extracted = true;
        // The render side sees each reset for one frame.
        if (settings.read().reset) settings.write().reset = false;
        // Only noted here, since inserting a component changes the world that the query is still
        // walking. A camera with a bias of its own keeps it.
        if (bias == nullptr) unbiased.push_back(entity);
    }
    // Material textures of an anti-aliased view are sampled one level sharper.
    for (const app::Entity entity : unbiased) world.insert(entity, render::MipBias{-1.0f});
    // Drops the records of cameras that were despawned, switched off or lost the component. One
    // that returns starts with a new record.
    std::erase_if(shared.views, [](const auto& entry) { return !entry.second.extracted; });
}

void prepare_taa_jitter(app::World& world) {
    auto views = world.get_resource_mut<TaaViews>();
    if (!views) return;
    TaaViews::Shared& shared = *views.bypass_change_detection().shared;
    const Eigen::Vector2f cycled = taa_jitter(shared.frame_count);
    for (const auto& [bits, view] : shared.views) {
        const app::Entity camera = app::Entity::from_bits(bits);
        if (!world.has<render::Camera3d>(camera) || !world.has<render::DepthPrepass>(camera) || !world.has<render::MotionVectorPrepass>(camera)) {
            continue;
        }
        // A frame that starts the history is the unjittered picture, the
        // same whatever the frame count (a capture resets for that reason).
        const Eigen::Vector2f offset = view.settings.reset ? Eigen::Vector2f::Zero() : cycled;
        // Written just when the value differs, so repeated resets leave a zero offset untouched.
        // At a count of 9 a view that does not reset gets (0, -1/6).
        if (auto jitter = world.get_mut<render::TemporalJitter>(camera); jitter && jitter.read().offset != offset) jitter.write().offset = offset;
    }
    // Stands outside the loop, so the count moves by one however many views there are, and they
    // share one cycle.
    ++shared.frame_count;
}

void prepare_taa_pipelines(app::World& world) {
    const auto* device = world.get_resource<render::RenderDevice>();
    auto pipeline = world.get_resource_mut<TaaPipeline>();
    const auto* views = world.get_resource<TaaViews>();
    if (device == nullptr || !pipeline || views == nullptr) return;
    TaaPipeline& taa = pipeline.bypass_change_detection();
    // The resource is const here, but a `shared_ptr` does not pass constness on to what it points
    // at, so the records can be written.
    for (auto& [bits, view] : views->shared->views) {
        const app::Entity camera = app::Entity::from_bits(bits);
        // A record can outlive the frame, so last frame's id must go: if no format is found, the
        // node sees an empty field and skips the view.
        view.pipeline.reset();
        const std::optional<gpu::Format> format = render::main_texture_format(world, camera);
        if (!format) continue;
        // For an HDR camera in rgba16_float that resets, the key {rgba16_float, true, true} is
        // used now and {rgba16_float, true, false} is requested below as well. The first id is
        // held in `id`, so the second call does not replace it.
        TaaSpecializationKey key{*format, world.has<render::Hdr>(camera), view.settings.reset};
        const gpu::PipelineId id = taa.specialize(device->context->pipelines(), key);
        // The ordinary pipeline is ready when the frame after a reset needs it.
        if (key.reset) {
            key.reset = false;
            taa.specialize(device->context->pipelines(), key);
        }
        view.pipeline = id;
    }
}

void prepare_taa_history_textures(app::World& world) {
    const auto* device = world.get_resource<render::RenderDevice>();
    auto histories = world.get_resource_mut<render::ViewHistories>();
    auto views = world.get_resource_mut<TaaViews>();
    if (device == nullptr || !histories || !views) return;
    TaaViews::Shared& shared = *views.bypass_change_detection().shared;
    for (auto& [bits, view] : shared.views) {
        const app::Entity camera = app::Entity::from_bits(bits);
        view.history.reset();
        const render::Camera* settings = world.get<render::Camera>(camera);
        const std::optional<gpu::Format> format = render::main_texture_format(world, camera);
        const auto size = settings != nullptr ? render::target_size(world, settings->target) : std::nullopt;
        if (!format || !size) continue;
        // The parity of the frame count picks the roles: at 6 the first texture is written and the
        // second read, at 7 the reverse.
        view.history = histories.bypass_change_detection().textures(*device->context, camera, "taa_history_1_texture", "taa_history_2_texture",
                                                                     *format, (*size)[0], (*size)[1], shared.frame_count);
        // A pair made again for a new target size holds nothing to blend with.
        if (view.history->fresh) view.settings.reset = true;
    }
}

void TemporalAntiAliasPlugin::build(app::App& app) {
    app::World& world = app.world();
    if (!world.contains_resource<app::TypeRegistry>()) world.init_resource<app::TypeRegistry>();
    world.resource_mut<app::TypeRegistry>().bypass_change_detection().write().register_component<TemporalAntiAliasing>();
    // Without a context the component's reflection stays registered, but the TAA resources, node
    // and systems are left out.
    std::shared_ptr<gpu::GpuContext> context = render::view_node_context(world, detail::embedded_shaders());
    if (!context) return;
    TaaPipeline pipeline = init_taa_pipeline(*context);
    TaaViews views;
    // The node keeps its own copy of the layout and the samplers, which never change.
    world.resource_mut<render::ViewNodes>().bypass_change_detection().add(render::ViewNode{
        "taa", render::ViewPhase::post_process, 0,
        [context, pipeline, shared = views.shared](const render::ViewNodeContext& node) { record_taa(*context, pipeline, *shared, node); }});
    // Moved only after the node's lambda has copied the shared pointer and the pipeline. The
    // node's copy holds no specialised pipelines and needs none, because the view record carries
    // the id to bind.
    world.insert_resource(std::move(views));
    world.insert_resource(std::move(pipeline));
    // The jitter comes last: it reads the resets that a new history pair adds,
    // and it advances the frame count.
    app.add_systems(app::Render{}, app::chain(app::system("render_toolkit::taa::extract_taa_settings", extract_taa_settings),
                                              app::system("render_toolkit::taa::prepare_taa_history_textures", prepare_taa_history_textures),
                                              app::system("render_toolkit::taa::prepare_taa_pipelines", prepare_taa_pipelines),
                                              app::system("render_toolkit::taa::prepare_taa_jitter", prepare_taa_jitter))
                                       .before("render_platform::render::render"));
}

}  // namespace render_toolkit::taa
