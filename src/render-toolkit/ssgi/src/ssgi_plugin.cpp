/*
 * Wires the screen space global illumination effect into an app in two stages. Type registration
 * and a PostUpdate system are added to every app; GPU resources, a view node and the Render
 * systems follow only when a device and view nodes exist and the limits suffice. In a frame the
 * Render systems prepare views, buffers and bindings, and then the node looks up its view by
 * entity bits, builds bind groups and records the steps. The node is not handed the world, so what
 * it needs is captured when the plugin is built.
 */
#include <render_toolkit/ssgi/ssgi_plugin.hpp>

#include <render_toolkit/ssgi/bind_groups.hpp>
#include <render_toolkit/ssgi/denoise_params.hpp>
#include <render_toolkit/ssgi/frame_recording.hpp>
#include <render_toolkit/ssgi/frame_steps.hpp>
#include <render_toolkit/ssgi/shader_files.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/type_registry.hpp>
#include <render_platform/render/render_device.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <vorrik_log/log.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace render_toolkit::ssgi {
namespace app = render_platform::app;
namespace render = render_platform::render;

namespace {

constexpr std::string_view kLogTarget = "render_toolkit::ssgi";

// T is built only when the world has none, so a resource put in earlier, by the application or
// another plugin, keeps its value and the arguments go unused.
template <class T, class... Args>
void insert_when_absent(app::World& world, Args&&... args) {
    if (!world.contains_resource<T>()) world.insert_resource(T(std::forward<Args>(args)...));
}

}  // namespace

void ScreenSpaceGiPlugin::build(app::App& app) {
    // Added before any of the early returns, so the markers are inserted even in an app without a
    // device.
    app.add_systems(app::PostUpdate{}, app::system("render_toolkit::ssgi::insert_ssgi_prepass_markers", insert_ssgi_prepass_markers));
    app::World& world = app.world();
    if (!world.contains_resource<app::TypeRegistry>()) world.init_resource<app::TypeRegistry>();
    {
        // The write guard lives only for this block, so it is released before the world is used
        // again below.
        app::TypeRegistry::Write types = world.resource_mut<app::TypeRegistry>().bypass_change_detection().write();
        types.register_component<SampleData>();
        types.register_component<DenoiseParams>();
        types.register_component<ScreenSpaceGlobalIllumination>();
        types.register_type<ScreenSpaceGlobalIlluminationResolution>();
    }
    const auto* device = world.get_resource<render::RenderDevice>();
    // An app without rendering stops here, with its types registered.
    if (device == nullptr || !world.contains_resource<render::ViewNodes>()) return;
    std::shared_ptr<gpu::GpuContext> context = device->context;
    // An override set on the plugin replaces the device's limits both in the support check and in
    // the buffer alignment.
    const gpu::DeviceLimits device_limits = limits.value_or(context->limits());
    if (!supports_ssgi(device_limits)) {
        vorrik_log::warn(kLogTarget, "ScreenSpaceGiPlugin not loaded. GPU lacks support: "
                                     "Limits::max_storage_textures_per_shader_stage is less than 5.");
        // No GPU resource, node or Render system has been added yet, so an unsupported device
        // leaves no half-built effect behind.
        return;
    }
    add_ssgi_shader_files(context->shaders().library());
    // A dynamic uniform offset must be a multiple of this: at 256, a second record starts no
    // earlier than byte 256, however small the first is.
    const std::uint64_t alignment = device_limits.min_uniform_offset_alignment;
    insert_when_absent<SampleDataBuffer>(world, alignment);
    insert_when_absent<DenoiseParamsBuffer>(world, *context);
    insert_when_absent<SsgiSettingsUniforms>(world, alignment);
    // A format set on the plugin wins; otherwise the r32_float features decide. The ssgi::
    // qualifier is needed because the member of the same name hides the function.
    const gpu::Format pyramid = depth_pyramid_format.value_or(ssgi::depth_pyramid_format(context->format_features(gpu::Format::r32_float)));
    insert_when_absent<ScreenSpaceGiPipelines>(world, *context, pyramid);
    insert_when_absent<SsgiViews>(world);
    insert_when_absent<SsgiSharedBindingsResource>(world);

    // The node gets its own copy of the pipelines, so replacing the world's resource later does
    // not reach it.
    auto pipelines = std::make_shared<ScreenSpaceGiPipelines>(world.resource<ScreenSpaceGiPipelines>());
    auto views = world.resource<SsgiViews>().views;
    auto shared = world.resource<SsgiSharedBindingsResource>().shared;
    // Also copied once, so the offsets must stay valid for as long as the node exists.
    const std::vector<std::uint32_t> denoise_offsets = world.resource<DenoiseParamsBuffer>().offsets;
    // Kept across frames, so that listing the steps allocates nothing after the first.
    auto steps = std::make_shared<std::vector<SsgiStep>>();
    auto& nodes = world.resource_mut<render::ViewNodes>().bypass_change_detection();
    // The groups need the view frame's products, which only the node sees.
    // A view lacking an input, or whose pipelines are still compiling, is
    // drawn without the effect, silently.
    nodes.add(render::ViewNode{
        "screen_space_gi", render::ViewPhase::after_prepass, kScreenSpaceGiNodeOrder,
        [context, pipelines, views, shared, denoise_offsets, steps](const render::ViewNodeContext& node) {
            const auto found = views->find(node.view.entity.to_bits());
            if (found == views->end()) return;
            SsgiView& view = found->second;
            view.bind_groups = prepare_screen_space_gi_bind_group(*context, *pipelines, *shared, view, node.uniforms, node.textures,
                                                                  node.view.position.cast<float>());
            // The order matters: bind_groups is tested before it is dereferenced, and settings and
            // bindings are dereferenced further down.
            if (!view.bind_groups || !ssgi_groups_complete(*view.bind_groups) || !view.settings || !view.bindings) return;
            // Asked again on every run, so the effect appears by itself once the pipelines are
            // ready.
            if (!pipelines->ready(context->pipelines())) return;
            if (node.view.size.x() == 0 || node.view.size.y() == 0) return;
            const ScreenSpaceGiResources& resources = *view.resources;
            // All views share this one list, so it must be recorded before the next view's call,
            // and two views must not run the node at once.
            ssgi_frame_steps(*view.settings, resources.sizes.viewport, resources.sizes.pyramid, *steps);
            const SsgiFrameSources sources{*pipelines,
                                           *view.bind_groups,
                                           resources,
                                           node.textures.depth,
                                           *node.textures.previous_depth,
                                           *node.textures.normals,
                                           *node.textures.motion_vectors,
                                           *node.textures.gbuffer,
                                           {&view.bindings->view_record, &view.bindings->previous_view_record, &shared->sample_data,
                                            &shared->settings},
                                           shared->denoise_params,
                                           denoise_offsets};
            record_screen_space_gi(*context, node.commands, *steps, sources);
        }});

    // Order is declared by label: sync, extract, the three preparations, then sharing and handing
    // over. A renamed label must be changed in each before and after that names it.
    app.add_systems(app::Render{}, app::system("render_toolkit::ssgi::sync_ssgi_views", sync_ssgi_views)
                                       .before("render_toolkit::ssgi::extract_ssgi_data"));
    app.add_systems(app::Render{}, app::system("render_toolkit::ssgi::extract_ssgi_data", extract_ssgi_data)
                                       .before("render_toolkit::ssgi::prepare_ssgi_data")
                                       .before("render_toolkit::ssgi::prepare_sample_data")
                                       .before("render_toolkit::ssgi::prepare_screen_space_buffer"));
    // These three have the same constraints and no declared order among themselves, so none may
    // rely on another having run.
    constexpr std::pair<std::string_view, void (*)(app::World&)> kPreparation[] = {
        {"render_toolkit::ssgi::prepare_ssgi_data", prepare_ssgi_data},
        {"render_toolkit::ssgi::prepare_sample_data", prepare_sample_data},
        {"render_toolkit::ssgi::prepare_screen_space_buffer", prepare_screen_space_buffer},
    };
    for (const auto& [label, run] : kPreparation) {
        app.add_systems(app::Render{}, app::system(std::string(label), run)
                                           .before("render_toolkit::deferred::prepare_deferred_lighting_pipelines")
                                           .before("render_toolkit::ssgi::share_ssgi_bindings")
                                           .before("render_platform::render::render"));
    }
    // Each preparation names this system in its before, so it sees all three finished.
    app.add_systems(app::Render{}, app::system("render_toolkit::ssgi::share_ssgi_bindings", share_ssgi_bindings)
                                       .before("render_platform::render::render"));
    // Waits for two of the preparations but not for the sample data, and must finish before the
    // deferred lighting pipelines are prepared. Its order relative to share_ssgi_bindings is left
    // open.
    app.add_systems(app::Render{}, app::system("render_toolkit::ssgi::hand_over_ssgi_results", hand_over_ssgi_results)
                                       .after("render_toolkit::ssgi::prepare_ssgi_data")
                                       .after("render_toolkit::ssgi::prepare_screen_space_buffer")
                                       .before("render_toolkit::deferred::prepare_deferred_lighting_pipelines"));
}

}  // namespace render_toolkit::ssgi
