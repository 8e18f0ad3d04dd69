#include <zirivirid/ui/camera/binding_resolution.hpp>

#include <variant>

namespace zirivirid::ui::camera {

namespace rp = render_platform::app;
namespace vp = tarquen_editor::viewport;

std::optional<rp::Entity> binding_target(const vp::ViewportCameraBinding& binding, std::optional<rp::Entity> system_camera,
                                         const render::RenderWorld* render_world,
                                         rp::Query<const scene::SceneVisualization>& scenes) {
    if (std::holds_alternative<vp::Free>(binding.binding)) return system_camera;
    const auto* indexed = std::get_if<vp::Indexed>(&binding.binding);
    if (indexed == nullptr || render_world == nullptr || indexed->scene_index >= render_world->scenes.size()) return std::nullopt;
    auto scene = scenes.get(render_world->scenes[indexed->scene_index]);
    if (!scene) return std::nullopt;
    const scene::SceneVisualization& visualization = *scene;
    if (indexed->camera_index >= visualization.cameras.size()) return std::nullopt;
    return visualization.cameras[indexed->camera_index];
}

void resolve_changed_viewport_camera_bindings(
    rp::Commands commands, rp::Query<rp::Entity, const vp::ViewportCameraBinding, rp::Changed<vp::ViewportCameraBinding>> changed,
    std::optional<rp::Res<render::RenderWorld>> render_world, rp::Query<const scene::SceneVisualization> scenes,
    rp::Query<rp::Entity, rp::With<render_toolkit::spawn::camera::SystemCamera>> system_cameras) {
    auto single = system_cameras.single();
    const std::optional<rp::Entity> system_camera = single ? std::optional<rp::Entity>(*single) : std::nullopt;
    const render::RenderWorld* world = render_world ? &**render_world : nullptr;
    for (auto [viewport, binding] : changed) {
        const std::optional<rp::Entity> target = binding_target(binding, system_camera, world, scenes);
        if (!target || target == binding.resolved()) continue;
        vp::ViewportCameraBinding resolved = binding;
        if (auto* free = std::get_if<vp::Free>(&resolved.binding)) free->resolved = target;
        if (auto* indexed = std::get_if<vp::Indexed>(&resolved.binding)) indexed->resolved = target;
        commands.entity(viewport).insert(std::move(resolved));
    }
}

}  // namespace zirivirid::ui::camera
