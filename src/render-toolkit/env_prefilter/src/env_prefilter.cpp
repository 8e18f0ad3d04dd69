/*
 * Hands a posted environment from the application side to the render side and wires the systems
 * that do it. A `PostUpdate` system raises the flag while an entry is pending; in `Render` a chain
 * moves the entry, takes the flag, makes the sampler and records the run, in that order, because
 * each step reads what the ones before it stored.
 */
#include <render_toolkit/env_prefilter/prefilter_run.hpp>


#include <render_platform/app/app.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/render/render_device.hpp>

#include <utility>

namespace render_toolkit::env_prefilter {
namespace app = render_platform::app;
namespace gpu = render_platform::gpu;

void mark_env_prefilter_modified_on_pending(app::World& world) {
    const auto* pending = world.get_resource<PendingEnvPrefilter>();
    const auto* flag = world.get_resource<EnvPrefilterModified>();
    if (pending != nullptr && pending->entry && flag != nullptr) flag->mark_modified();
}

void extract_pending_prefilter(app::World& world) {
    auto pending = world.get_resource_mut<PendingEnvPrefilter>();
    auto extracted = world.get_resource_mut<ExtractedEnvPrefilter>();
    // The look goes past change detection, so a frame with nothing pending does not count as a
    // change.
    if (!pending || !extracted || !pending.bypass_change_detection().entry) return;
    // Emptying the slot stops the flag from being raised again next frame. An older entry still
    // waiting on the render side is replaced.
    extracted->entry = std::exchange(pending->entry, std::nullopt);
}

void extract_env_prefilter_modified(app::World& world) { extract_modified<EnvPrefilterModified, ExtractedEnvPrefilter>(world); }

// Runs again in each frame in which an entry is still being retried, replacing the sampler of the
// frame before.
void prepare_env_prefilter_bind_groups(app::World& world) {
    const auto* extracted = world.get_resource<ExtractedEnvPrefilter>();
    const auto* device = world.get_resource<render_platform::render::RenderDevice>();
    if (extracted == nullptr || !extracted->entry || device == nullptr) return;
    world.insert_resource(EnvPrefilterBindGroups{create_env_prefilter_sampler(*device->context)});
}

void EnvPrefilterPlugin::build(app::App& app) {
    app::World& world = app.world();
    // Starts raised; with no entry posted, the first pass simply clears the request.
    world.insert_resource(EnvPrefilterModified(true));
    if (!world.contains_resource<EnvPrefilterSettings>()) world.insert_resource(EnvPrefilterSettings{});
    app.add_systems(app::PostUpdate{}, app::system("render_toolkit::env_prefilter::mark_env_prefilter_modified_on_pending",
                                                   mark_env_prefilter_modified_on_pending));
}

void EnvPrefilterPlugin::finish(app::App& app) {
    app::World& world = app.world();
    const auto* device = world.get_resource<render_platform::render::RenderDevice>();
    // Without a device no render system is added and the pipelines are not queued.
    if (device == nullptr) return;
    world.init_resource<PendingEnvPrefilter>();
    world.insert_resource(ExtractedEnvPrefilter{});
    world.insert_resource(queue_env_prefilter_pipelines(*device->context));
    app.add_systems(app::Render{},
                    app::chain(app::system("render_toolkit::env_prefilter::extract_pending_prefilter", extract_pending_prefilter),
                               app::system("render_toolkit::env_prefilter::extract_env_prefilter_modified", extract_env_prefilter_modified),
                               app::system("render_toolkit::env_prefilter::prepare_env_prefilter_bind_groups",
                                           prepare_env_prefilter_bind_groups),
                               app::system("render_toolkit::env_prefilter::env_prefilter_pass", env_prefilter_pass))
                        .before("render_platform::render::render"));
}

}  // namespace render_toolkit::env_prefilter
