/*
 * Lights deferred cameras in two steps that meet in one shared map. A system that runs before the
 * render step settles each camera's pipeline, pass id buffer and SSAO or SSGI inputs; a node of
 * the main phase then finds the camera by its entity bits and records a full-screen draw. The map
 * sits behind a shared pointer because the node's closure holds it directly while the system
 * reaches it through a world resource. Entries are marked inactive, refreshed and swept on each
 * preparation, so the node meets only cameras that the last one lit.
 */
#include <render_toolkit/deferred/deferred_lighting.hpp>

#include <render_toolkit/ssao/screen_space_ambient_occlusion.hpp>
#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/fullscreen.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/light_probes.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/view_nodes.hpp>
#include <render_platform/render/views.hpp>

#include <vorrik_log/log.hpp>

#include <Eigen/Core>

#include <cstring>
#include <span>
#include <utility>

namespace render_toolkit::deferred {
namespace app = render_platform::app;
namespace render = render_platform::render;

namespace {

constexpr std::string_view kLogTarget = "render_toolkit::deferred";

// The format the camera's main phase draws into, or none while its target
// is not an image of the store.
std::optional<gpu::Format> main_format(const app::World& world, const render::Camera& camera, bool hdr) {
    const auto* images = world.get_resource<app::Assets<render::Image>>();
    const app::Handle<render::Image>* target = render::resolve_target(camera.target, world.get_resource<render::WindowImage>());
    // Either the store or the resolved handle may be null, and both are tested before the lookup.
    const render::Image* image = images != nullptr && target != nullptr ? images->get(*target) : nullptr;
    if (image == nullptr) return std::nullopt;
    // Comes after the image check on purpose: an HDR camera draws into rgba16float whatever its
    // target's format, but still counts as unlit while it has no target image.
    if (hdr) return gpu::Format::rgba16_float;
    return render::to_gpu_format(image->format);
}

// Fills in what follows from the camera's components. The ssao and ssgi flags stay false here; the
// caller sets them from this frame's inputs before the key is used for a lookup.
DeferredLightingPipelineKey view_key(app::World& world, app::Entity camera, gpu::Format format) {
    DeferredLightingPipelineKey key;
    key.format = format;
    key.hdr = world.has<render::Hdr>(camera);
    key.normal_prepass = world.has<render::NormalPrepass>(camera);
    key.depth_prepass = world.has<render::DepthPrepass>(camera);
    key.motion_vector_prepass = world.has<render::MotionVectorPrepass>(camera);
    key.environment_map = render::lit_by_environment(world, camera);
    key.distance_fog = world.has<render::DistanceFog>(camera);
    // An HDR camera is tone-mapped in the output phase instead.
    if (!key.hdr) {
        if (const auto* tonemapping = world.get<render::Tonemapping>(camera)) {
            key.tonemap_in_shader = true;
            key.tonemapping = static_cast<std::uint8_t>(*tonemapping);
        }
        if (const auto* deband = world.get<render::DebandDither>(camera)) key.deband_dither = *deband == render::DebandDither::enabled;
    }
    if (const auto* method = world.get<render::ShadowFilteringMethod>(camera)) key.shadow_filter = *method;
    return key;
}

// Runs inside the render step with what the preparation stored. It declares image accesses, builds
// the bind groups and draws one triangle; on an early return the view's main colour is left
// untouched.
void record_lighting(gpu::GpuContext& context, const DeferredLightingLayout& layout, const PreparedLighting& lit,
                     const render::ViewNodeContext& node) {
    const render::ViewTextures& textures = node.textures;
    // A view the render step does not light deferred has no G-buffer; a
    // target changed since the key was made would not match the pipeline.
    if (textures.gbuffer == nullptr || textures.lighting_id == nullptr || textures.skipped_lights == nullptr ||
        textures.main.format() != lit.key.format) {
        return;
    }
    // Pipelines are queued, so one may not be ready in the first frames of a new key; the view
    // then goes without deferred lighting until it is.
    if (context.pipelines().state(lit.pipeline) != gpu::PipelineState::ready) return;
    gpu::CommandRecorder& commands = node.commands;
    // Accesses are declared before rendering begins, because Vulkan does not allow ordinary image
    // layout transitions inside a rendering scope.
    commands.use(*textures.gbuffer, gpu::Access::sampled);
    commands.use(*textures.skipped_lights, gpu::Access::sampled);
    commands.use(textures.depth, gpu::Access::sampled);
    // The depth attachment is the lighting id image, not the scene depth, which the shader samples
    // above; the two uses therefore never fall on one image's attachment and texture roles.
    commands.use(*textures.lighting_id, gpu::Access::depth_attachment);
    commands.use(textures.main, gpu::Access::color_attachment);
    // Stays null when the view has neither effect, and then nothing is bound to set 3.
    VkDescriptorSet effect_group = VK_NULL_HANDLE;
    if (lit.ssgi) {
        commands.use(lit.ssgi->radiance, gpu::Access::sampled);
        commands.use(lit.ssgi->ao, gpu::Access::sampled);
        commands.use(lit.ssgi->previous_radiance, gpu::Access::color_attachment);
        // The buffer range starts at 0 and spans one 64-byte record; the camera's own record is
        // chosen by the dynamic offset at bind time. With an offset of 128 the shader reads bytes
        // 128 to 191.
        const gpu::BindingResource resolve[] = {
            {0, lit.ssgi->radiance.view()},
            {1, lit.ssgi->ao.view()},
            {2, gpu::BufferBinding{lit.ssgi->settings, 0, 64}},
        };
        effect_group = context.bindings().group(layout.resolve_layout, resolve);
    } else if (lit.ssao) {
        commands.use(lit.ssao->texture, gpu::Access::sampled);
        const gpu::BindingResource ssao{0, lit.ssao->texture.view()};
        effect_group = context.bindings().group(layout.ssao_layout, std::span(&ssao, 1));
    }
    const gpu::BindingResource view_textures[] = {
        {0, textures.gbuffer->view()}, {1, textures.depth.view()}, {2, textures.skipped_lights->view()}};
    const VkDescriptorSet textures_group = context.bindings().group(layout.textures_layout, view_textures);
    const gpu::BindingResource pass_id{0, gpu::BufferBinding{lit.pass_id, 0, sizeof(std::uint32_t)}};
    const VkDescriptorSet pass_id_group = context.bindings().group(layout.pass_id_layout, std::span(&pass_id, 1));

    gpu::ColorAttachment colors[2];
    colors[0].view = textures.main.view();
    // The second attachment counts only with SSGI, and the number passed on has to agree with the
    // pipeline specialised for the same key.
    std::size_t color_count = 1;
    if (lit.ssgi) {
        // Pixels the depth test rejects read as zero radiance next frame.
        colors[1].view = lit.ssgi->previous_radiance.view();
        colors[1].clear = VkClearColorValue{};
        color_count = 2;
    }
    gpu::DepthAttachment depth;
    depth.view = textures.lighting_id->view();
    // The ids serve only the depth test of this draw and are not stored, so a later pass must not
    // rely on them.
    depth.store = false;
    commands.begin_rendering({std::span<const gpu::ColorAttachment>(colors, color_count), &depth});
    // If binding fails the draw is skipped, but the rendering scope is still opened and closed, so
    // the next frame's radiance is cleared either way.
    if (commands.bind_pipeline(lit.pipeline)) {
        const std::uint32_t view_offset[] = {node.view_offset};
        commands.bind_group(0, node.view_set, view_offset);
        commands.bind_group(1, textures_group);
        commands.bind_group(2, pass_id_group);
        // Tests the effects in the same order as the group creation above, so set 3 gets the group
        // made for its layout, and only the SSGI group takes a dynamic offset.
        if (lit.ssgi) {
            const std::uint32_t settings_offset[] = {lit.ssgi->settings_offset};
            commands.bind_group(3, effect_group, settings_offset);
        } else if (lit.ssao) {
            commands.bind_group(3, effect_group);
        }
        // world_from_clip, then the view's rectangle (x, y, width, height).
        float push[20];
        // Read right to left, this takes clip space to view space and then to world space. Eigen
        // stores the result column by column, as GLSL expects, so it can be copied without a
        // transpose.
        const Eigen::Matrix4f world_from_clip = node.uniforms.world_from_view * node.uniforms.view_from_clip;
        std::memcpy(push, world_from_clip.data(), sizeof(float) * 16);
        push[16] = static_cast<float>(node.view.position.x());
        push[17] = static_cast<float>(node.view.position.y());
        push[18] = static_cast<float>(node.view.size.x());
        push[19] = static_cast<float>(node.view.size.y());
        commands.push_constants(VK_SHADER_STAGE_FRAGMENT_BIT, 0, std::as_bytes(std::span(push)));
        render::set_fullscreen_rect(commands, node.view);
        // Three vertices and no vertex buffer bound here: a single triangle covers the view.
        commands.draw(3);
    }
    commands.end_rendering();
}

}  // namespace

// The filter on a missing id leaves an id that was set by hand as it is, and a camera is visited
// only until it has one.
void insert_deferred_lighting_pass_id_component(app::World& world) {
    app::Commands commands = world.commands();
    for (const app::Entity camera :
         world.query<app::Entity, app::With<render::DeferredPrepass>, app::Without<PbrDeferredLightingDepthId>>()) {
        commands.entity(camera).insert(PbrDeferredLightingDepthId{});
    }
}

void prepare_deferred_lighting_pipelines(app::World& world) {
    const auto* device = world.get_resource<render::RenderDevice>();
    const auto* layout = world.get_resource<DeferredLightingLayout>();
    auto state = world.get_resource_mut<DeferredLightingViews>();
    // Without a device, the layouts or the views there is nothing to prepare, and entries from
    // earlier frames are left as they are.
    if (device == nullptr || layout == nullptr || !state) return;
    // The state is rewritten every frame, so change detection is bypassed to keep that bookkeeping
    // from marking the resource as changed.
    DeferredLightingViews& views = state.bypass_change_detection();
    gpu::GpuContext& context = *device->context;
    // Entries are kept from frame to frame, so that a frame allocates
    // nothing; those of cameras no longer lit go at the end.
    for (auto& [camera, prepared] : *views.views) prepared.active = false;
    const auto* inputs = world.get_resource<DeferredLightingInputs>();
    app::Commands commands = world.commands();
    for (auto [camera, settings] : world.query<app::Entity, const render::Camera>()) {
        const std::optional<gpu::Format> format = main_format(world, settings, world.has<render::Hdr>(camera));
        const bool lit = world.has<render::DeferredPrepass>(camera) && format.has_value();
        if (lit && !key_carries_format(*format)) {
            // The last refused format is remembered per camera, so the error is not repeated every
            // frame, while a switch to another unsupported format is logged anew.
            const auto refused = views.refused.find(camera.to_bits());
            if (refused == views.refused.end() || refused->second != *format) {
                vorrik_log::error(kLogTarget, "camera {} is not lit: deferred lighting cannot draw into its {} target",
                                  app::debug_string(camera), gpu::format_info(*format).name);
                views.refused[camera.to_bits()] = *format;
            }
        }
        // Covers both the camera that is not lit and the refused one. Its entry stays inactive and
        // is swept at the end, so the node finds nothing to record for it.
        if (!lit || !key_carries_format(*format)) {
            if (world.has<DeferredLightingPipeline>(camera)) commands.entity(camera).remove<DeferredLightingPipeline>();
            continue;
        }
        // Creates the entry on first sight and otherwise reuses last frame's, so every field has
        // to be written again below.
        PreparedLighting& prepared = (*views.views)[camera.to_bits()];
        prepared.active = true;
        prepared.key = view_key(world, camera, *format);
        // Without these resets a camera whose effect was switched off would go on binding the
        // images of an earlier frame.
        prepared.ssao.reset();
        prepared.ssgi.reset();
        // The branch and the key come from the same inputs: a view whose
        // settings are on but whose results are missing this frame is lit
        // plainly. SSGI writes rgba16float targets, so it needs an HDR view.
        if (inputs != nullptr) {
            const auto ssgi_found = inputs->ssgi.find(camera.to_bits());
            const auto ssao_found = inputs->ssao.find(camera.to_bits());
            if (world.has<ssgi::ScreenSpaceGlobalIllumination>(camera) && *format == gpu::Format::rgba16_float && ssgi_found != inputs->ssgi.end()) {
                prepared.ssgi = ssgi_found->second;
            }
            // With both results present the key carries both flags, yet only the SSGI inputs are
            // kept, so the recording takes the SSGI branch.
            prepared.key.ssao = world.has<ssao::ScreenSpaceAmbientOcclusion>(camera) && ssao_found != inputs->ssao.end();
            // With both, the SSGI branch alone applies.
            if (prepared.key.ssao && !prepared.ssgi) prepared.ssao = ssao_found->second;
        }
        prepared.key.ssgi = prepared.ssgi.has_value();
        // The key must be final by now, since the lookup goes by its value: cameras with equal
        // keys share one pipeline, and only a new key queues another.
        auto [pipeline, added] = views.pipelines.try_emplace(prepared.key);
        if (added) pipeline->second = context.pipelines().queue(layout->specialize(prepared.key));
        prepared.pipeline = pipeline->second;
        const auto* id = world.get<PbrDeferredLightingDepthId>(camera);
        // A camera whose id component is not there yet is shaded with the default id, 1.
        const std::uint32_t depth_id = id != nullptr ? id->depth_id : PbrDeferredLightingDepthId{}.depth_id;
        gpu::Buffer& pass_id = views.pass_ids[depth_id];
        // One buffer serves all cameras with the same id and is written only when it is created.
        // Its content never changes afterwards, so earlier frames may still be reading it.
        if (!pass_id) {
            pass_id = context.create_buffer({"deferred_lighting_pass_id", sizeof(std::uint32_t), gpu::BufferUsage::uniform, gpu::MemoryLocation::upload});
            std::memcpy(pass_id.mapped().data(), &depth_id, sizeof(depth_id));
        }
        prepared.pass_id = pass_id;
        const auto* current = world.get<DeferredLightingPipeline>(camera);
        // Inserted only when the pipeline differs, so a steady camera causes no component change
        // from frame to frame.
        if (current == nullptr || current->pipeline_id != prepared.pipeline) commands.entity(camera).insert(DeferredLightingPipeline{prepared.pipeline});
    }
    // Runs after all cameras were visited, and so also drops the entries of cameras that no longer
    // exist, which the loop never meets.
    std::erase_if(*views.views, [](const auto& entry) { return !entry.second.active; });
}

void DeferredPbrLightingPlugin::build(app::App& app) {
    // Registered before the device check, so the pass ids are given out even when nothing can be
    // rendered.
    app.add_systems(app::PostUpdate{}, app::system("render_toolkit::deferred::insert_deferred_lighting_pass_id_component",
                                                   insert_deferred_lighting_pass_id_component));
    app::World& world = app.world();
    const auto* device = world.get_resource<render::RenderDevice>();
    if (device == nullptr || !world.contains_resource<render::ViewNodes>()) return;
    std::shared_ptr<gpu::GpuContext> context = device->context;
    DeferredLightingLayout layout(*context);
    DeferredLightingViews views;
    // Taken before the views are moved into the world; both then point to the same map, which is
    // how the node sees what the system prepares.
    auto prepared = views.views;
    world.insert_resource(layout);
    world.insert_resource(std::move(views));
    world.init_resource<DeferredLightingInputs>();
    auto& nodes = world.resource_mut<render::ViewNodes>().bypass_change_detection();
    nodes.light_deferred();
    nodes.add(render::ViewNode{"deferred_lighting", render::ViewPhase::main, 0,
                               [context, layout, prepared](const render::ViewNodeContext& node) {
                                   // A view without an entry, such as one that is not deferred,
                                   // records nothing here.
                                   const auto found = prepared->find(node.view.entity.to_bits());
                                   if (found != prepared->end()) record_lighting(*context, layout, found->second, node);
                               }});
    // The order matters: the node runs within the render step, so preparing later would make it
    // draw with the previous frame's keys and inputs.
    app.add_systems(app::Render{}, app::system("render_toolkit::deferred::prepare_deferred_lighting_pipelines", prepare_deferred_lighting_pipelines)
                                       .before("render_platform::render::render"));
}

}  // namespace render_toolkit::deferred
