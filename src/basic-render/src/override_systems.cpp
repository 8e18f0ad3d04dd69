#include "batch_renderer.hpp"

#include <basic_render/multi_view/camera.hpp>
#include <basic_render/overrides/mode.hpp>
#include <basic_render/overrides/specialization.hpp>
#include <basic_render/systems.hpp>

#include <render_platform/render/render_assets.hpp>

#include <render_platform/app/query.hpp>

#include <unordered_set>

namespace basic_render::overrides {
namespace app = render_platform::app;
namespace rr = render_platform::render;

void check_views_need_specialization(app::World& world) {
    auto& modes = world.resource_mut<ViewOverrideCache>().bypass_change_detection().modes;
    auto& specialized = world.resource_mut<SpecializedOverridePipelineCache>().bypass_change_detection();
    std::unordered_set<std::uint64_t> seen;
    for (auto [entity, pass, mode, batched] :
         world.query<app::Entity, const types::OverridePass, app::Opt<const CameraRenderMode>, app::Opt<const multi_view::camera::BatchedCamera>>()) {
        const std::uint64_t view = entity.to_bits();
        const CameraRenderMode current = mode ? *mode : CameraRenderMode::Rgb;
        if (!is_overridden(current, batched != nullptr)) {
            modes.erase(view);
            continue;
        }
        seen.insert(view);
        const auto found = modes.find(view);
        if (found == modes.end() || found->second != current) {
            modes[view] = current;
            specialized.views.erase(view);
        }
    }
    std::erase_if(specialized.views, [&](const auto& entry) { return !seen.contains(entry.first); });
}

void override_pass(app::World& world) {
    if (!world.contains_resource<detail::BatchRenderer>() || !world.contains_resource<rr::RenderAssets>()) return;
    world.resource_scope<rr::RenderAssets>([](app::World& world, app::Mut<rr::RenderAssets> assets) {
        world.resource_scope<detail::BatchRenderer>([&](app::World& world, app::Mut<detail::BatchRenderer> renderer) {
            renderer.bypass_change_detection().render(world, assets.bypass_change_detection());
        });
    });
}

}  // namespace basic_render::overrides
