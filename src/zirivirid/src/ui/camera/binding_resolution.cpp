/*
 * Works out which camera entity a viewport's binding stands for and stores the answer in the
 * binding. The system gathers the system camera and the scene list, then binding_target picks a
 * camera and resolved_to makes the updated binding. The two helpers do not touch the world; the
 * system changes it through commands.
 */
#include <zirivirid/ui/camera/binding_resolution.hpp>

#include <variant>

namespace zirivirid::ui::camera {

namespace rp = render_platform::app;
namespace vp = tarquen_editor::viewport;

// A Free binding gives the system camera, which may itself be empty. An Indexed one goes through
// the scene list to that scene's cameras, with both indices checked: scene_index 1 in a list of
// one scene gives nothing. Other kinds of binding give nothing either.
std::optional<rp::Entity> binding_target(const vp::ViewportCameraBinding& binding, std::optional<rp::Entity> system_camera,
                                         std::span<const rp::Entity> scenes,
                                         const std::function<const scene::SceneVisualization*(rp::Entity)>& visualization_of) {
    if (std::holds_alternative<vp::Free>(binding.binding)) return system_camera;
    const auto* indexed = std::get_if<vp::Indexed>(&binding.binding);
    if (indexed == nullptr || indexed->scene_index >= scenes.size()) return std::nullopt;
    const scene::SceneVisualization* visualization = visualization_of(scenes[indexed->scene_index]);
    if (visualization == nullptr || indexed->camera_index >= visualization->cameras.size()) return std::nullopt;
    return visualization->cameras[indexed->camera_index];
}

// Works on its own copy and fills in just the resolved entity, so the user's choice of Free or
// Indexed survives. Other kinds come back unchanged.
vp::ViewportCameraBinding resolved_to(vp::ViewportCameraBinding binding, rp::Entity target) {
    if (auto* free = std::get_if<vp::Free>(&binding.binding)) free->resolved = target;
    if (auto* indexed = std::get_if<vp::Indexed>(&binding.binding)) indexed->resolved = target;
    return binding;
}

void resolve_changed_viewport_camera_bindings(
    rp::Commands commands, rp::Query<rp::Entity, const vp::ViewportCameraBinding, rp::Changed<vp::ViewportCameraBinding>> changed,
    std::optional<rp::Res<render::RenderWorld>> render_world, rp::Query<const scene::SceneVisualization> scenes,
    rp::Query<rp::Entity, rp::With<render_toolkit::spawn::camera::SystemCamera>> system_cameras) {
    auto single = system_cameras.single();
    // When single() finds no single system camera, Free bindings have no target and are left as
    // they are.
    const std::optional<rp::Entity> system_camera = single ? std::optional<rp::Entity>(*single) : std::nullopt;
    const std::span<const rp::Entity> scene_list =
        render_world ? std::span<const rp::Entity>((**render_world).scenes) : std::span<const rp::Entity>();
    const auto visualization_of = [&scenes](rp::Entity entity) -> const scene::SceneVisualization* {
        auto found = scenes.get(entity);
        return found ? &*found : nullptr;
    };
    for (auto [viewport, binding] : changed) {
        const std::optional<rp::Entity> target = binding_target(binding, system_camera, scene_list, visualization_of);
        // Inserting a binding marks it as changed, which brings it back into this query. The
        // comparison ends that cycle, because the second pass finds the target already stored.
        if (!target || target == binding.resolved()) continue;
        commands.entity(viewport).insert(resolved_to(binding, *target));
    }
}

}  // namespace zirivirid::ui::camera
