/*
 * Decides which camera draws to the window and which cameras are active. The switch first looks
 * for one active viewport: if it finds one, it only rebinds that viewport to the chosen camera.
 * Otherwise it records the choice in the render world and moves the active flag, the UI target and
 * the head light to the new camera. An empty `main_camera` stands for the system camera. The two
 * state commands write a camera's `CameraEnabled` flag, which a later switch reads to decide
 * whether the camera it shows may become active.
 */
#include <zirivirid/command/camera_commands.hpp>

#include <zirivirid/visual/camera/camera.hpp>
#include <zirivirid/visual/scene_visualization.hpp>
#include <zirivirid/visual/visual.hpp>
#include <zirivirid/widget/ui.hpp>
#include <zirivirid/world_ext/single.hpp>

#include <render_platform/app/commands.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/render/camera.hpp>
#include <render_toolkit/render_utils/override_utils.hpp>
#include <render_toolkit/spawn/camera.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/viewport.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/error.hpp>

#include <optional>

namespace zirivirid::command {

namespace {

namespace rp = render_platform::app;
namespace editor = tarquen_editor::viewport;
using tarquen_editor::view::ViewActive;
using tarquen_editor::view::ViewInputOwner;
using render_platform::render::Camera;
using render_toolkit::spawn::camera::SystemCamera;
using render_toolkit::spawn::camera::WindowCamera;
using visual::camera::CameraEnabled;

constexpr std::string_view kCameraLog = "zirivirid::command";

/// The one viewport that is shown and owns the pointer, with its binding.
std::optional<rp::Entity> active_viewport(rp::World& world) {
    // Matches are counted instead of stopping at the first. Zero or two matches both give nothing,
    // so the caller takes the window path and never picks one of several viewports by chance.
    std::optional<rp::Entity> found;
    std::size_t count = 0;
    for (const rp::Entity entity : world.query<rp::Entity, rp::With<editor::ViewportState>, rp::With<ViewActive>,
                                               rp::With<ViewInputOwner>, rp::With<editor::ViewportCameraBinding>>()) {
        found = entity;
        ++count;
    }
    return count == 1 ? found : std::nullopt;
}

/// The scene camera `camera` is, or nothing (it counts as the system camera).
std::optional<rp::Entity> as_scene_camera(const rp::World& world, const render::RenderWorld& render_world,
                                          std::optional<rp::Entity> camera) {
    if (!camera) return std::nullopt;
    for (const rp::Entity scene : render_world.scenes) {
        const auto* visualization = world.get<scene::SceneVisualization>(scene);
        if (visualization == nullptr) continue;
        for (const rp::Entity candidate : visualization->cameras) {
            if (candidate == *camera) return candidate;
        }
    }
    return std::nullopt;
}

// Overwrites every UI target, whichever camera it pointed at before.
void set_ui_target(rp::World& world, rp::Entity camera) {
    for (rp::Mut<widget::UiTargetCamera> target : world.query<widget::UiTargetCamera>()) target->camera = camera;
}

}  // namespace

void SwitchMainCameraCmd::apply(rp::World& world) {
    const std::optional<rp::Entity> viewport = active_viewport(world);
    render::RenderWorld& render_world = world.resource_mut<render::RenderWorld>().write();
    // Needed even when the target is a scene camera: it is the fallback for `current` and tells
    // below whether the system camera is being left.
    const std::optional<rp::Entity> system = world_ext::single_with<SystemCamera>(world);
    if (!system) throw vorrik_utils::Error("missing system camera");

    rp::Entity current = *system;
    if (viewport) {
        current = as_scene_camera(world, render_world,
                                  world.get<editor::ViewportCameraBinding>(*viewport)->resolved())
                      .value_or(*system);
    } else if (render_world.main_camera) {
        current = render_world.main_camera->get_entity(render_world.scenes, world);
    }
    // A target that holds no index means the system camera.
    const auto* index = std::get_if<render::MainCameraIndex>(&target);
    const rp::Entity next = index ? index->get_entity(render_world.scenes, world) : *system;
    // Both checks on `next` come before any binding, flag or `main_camera` is written, so a
    // refused switch leaves the shown camera as it was.
    if (!world.has<Camera>(next)) throw vorrik_utils::Error("invalid camera entity");
    if (!world.has<WindowCamera>(next)) {
        vorrik_log::warn(kCameraLog, "The main camera must be a managed Window camera. Switch failed.");
        return;
    }
    // With a viewport, the binding is the only thing that changes; `main_camera` and the active
    // flags keep their values.
    if (viewport) {
        world.insert(*viewport, editor::ViewportCameraBinding{editor::Direct{next}});
        return;
    }
    // Stored before the early return below, so the recorded choice is right even when the entity
    // shown stays the same.
    render_world.main_camera = index ? std::optional(*index) : std::nullopt;
    if (next == current) return;

    // The old camera is switched off before the new one is switched on. An entity without a
    // `Camera` is skipped.
    rp::Mut<Camera> previous = world.get_mut<Camera>(current);
    if (previous) {
        previous->is_active = false;
        previous->viewport.reset();
    }
    rp::Mut<Camera> shown = world.get_mut<Camera>(next);
    // A camera without the flag counts as enabled. One that was disabled still becomes the main
    // camera but stays inactive.
    const auto* enabled = world.get<CameraEnabled>(next);
    shown->is_active = enabled == nullptr || enabled->value;
    shown->viewport.reset();
    // The scene camera shows plain colour; the system camera's display mode
    // is only there when the render utilities are installed.
    namespace modes = render_toolkit::render_utils::override_utils;
    // Runs only when the system camera is left; a switch between two scene cameras skips it.
    if (current == *system && world.get_resource<modes::CameraRenderModeStatus>() != nullptr)
        modes::SwitchCameraRenderModeCmd{1, modes::CameraRenderMode::Rgb}.apply(world);
    set_ui_target(world, next);
    // Parented to the new camera, the head light moves along with the view.
    if (const std::optional<rp::Entity> head_light = world_ext::single_with<visual::CameraHeadLight>(world)) {
        world.set_parent(*head_light, next);
    }
}

void ChangeCameraStateCmd::apply(rp::World& world) {
    const render::RenderWorld& render_world = world.resource<render::RenderWorld>();
    const rp::Entity camera = index.get_entity(render_world.scenes, world);
    rp::Mut<CameraEnabled> flag = world.get_mut<CameraEnabled>(camera);
    rp::Mut<Camera> platform = world.get_mut<Camera>(camera);
    if (!flag || !platform) throw vorrik_utils::Error("invalid camera entity");
    flag->value = enabled;
    // An enabled window camera is active only while it is the main camera; other cameras follow
    // `enabled` directly. If A is main and window camera B gets enabled, B's flag turns true but B
    // stays inactive until a switch selects it.
    const bool window_enabled = enabled && world.has<WindowCamera>(camera);
    platform->is_active = window_enabled ? render_world.main_camera == index : enabled;
}

void ChangeSystemCameraStateCmd::apply(rp::World& world) {
    const std::optional<rp::Entity> system = world_ext::single_with<SystemCamera>(world);
    // A missing system camera or component ends the command quietly, where the command for scene
    // cameras throws.
    if (!system) return;
    rp::Mut<CameraEnabled> flag = world.get_mut<CameraEnabled>(*system);
    rp::Mut<Camera> platform = world.get_mut<Camera>(*system);
    if (!flag || !platform) return;
    flag->value = enabled;
    platform->is_active = enabled;
}

void ChangeUITargetCamera::apply(rp::World& world) { set_ui_target(world, camera); }

}  // namespace zirivirid::command
