/*
 * Keeps the override pass's per-view caches in step with the cameras, then runs the pass. The
 * first system records each overridden view's mode under its entity bits and drops the view's
 * specialized pipelines when the mode changes. The second hands the renderer the world and the
 * image store. The check has to come first, so that the renderer does not meet pipelines
 * specialized for an older mode.
 */
#include "batch_renderer.hpp"

#include <basic_render/multi_view/camera.hpp>
#include <basic_render/overrides/mode.hpp>
#include <basic_render/overrides/specialization.hpp>
#include <basic_render/systems.hpp>

#include <render_platform/render/render_assets.hpp>

#include <render_platform/app/query.hpp>


namespace basic_render::overrides {
namespace app = render_platform::app;
namespace rr = render_platform::render;

void check_views_need_specialization(app::World& world) {
    auto& modes = world.resource_mut<ViewOverrideCache>().bypass_change_detection().modes;
    auto& specialized = world.resource_mut<SpecializedOverridePipelineCache>().bypass_change_detection();
    for (auto [entity, pass, mode, batched] :
         world.query<app::Entity, const types::OverridePass, app::Opt<const CameraRenderMode>, app::Opt<const multi_view::camera::BatchedCamera>>()) {
        const std::uint64_t view = entity.to_bits();
        const CameraRenderMode current = mode ? *mode : CameraRenderMode::Rgb;
        // A view that is no longer overridden loses only its mode here; its pipelines go in the
        // last sweep below.
        if (!is_overridden(current, batched != nullptr)) {
            modes.erase(view);
            continue;
        }
        const auto found = modes.find(view);
        // A new view counts as changed too, so pipelines left under the same key are not reused.
        if (found == modes.end() || found->second != current) {
            modes[view] = current;
            specialized.views.erase(view);
        }
    }
    // Views whose camera is gone or lost its pass are forgotten too.
    std::erase_if(modes, [&](const auto& entry) {
        const app::Entity camera = app::Entity::from_bits(entry.first);
        return !world.is_alive(camera) || !world.has<types::OverridePass>(camera);
    });
    // Has to follow the sweep of `modes`, since a view's pipelines are kept exactly as long as its
    // mode entry.
    std::erase_if(specialized.views, [&](const auto& entry) { return !modes.contains(entry.first); });
}

void override_pass(app::World& world) {
    // Both resources may be absent, for instance when the plugin found no render device; the pass
    // then does nothing.
    if (!world.contains_resource<detail::BatchRenderer>() || !world.contains_resource<rr::RenderAssets>()) return;
    world.resource_scope<rr::RenderAssets>([](app::World& world, app::Mut<rr::RenderAssets> assets) {
        world.resource_scope<detail::BatchRenderer>([&](app::World& world, app::Mut<detail::BatchRenderer> renderer) {
            renderer.bypass_change_detection().render(world, assets.bypass_change_detection());
        });
    });
}

}  // namespace basic_render::overrides
