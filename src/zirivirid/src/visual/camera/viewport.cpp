/*
 * Connects editor viewports to window cameras. Each camera has at most one owning viewport, kept
 * in `WindowCamera::viewport`, and that owner's frame decides which part of the window the camera
 * draws to and whether it is active. A second system then picks the viewport the pointer works on
 * and publishes its camera for the orbit controller. It relies on the ownership and activity that
 * the first system has just written, so the order of the two matters.
 */
#include <zirivirid/visual/camera/viewport.hpp>

#include <zirivirid/visual/camera/camera.hpp>

#include <tarquen_editor/editor_gui.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/viewport.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <render_platform/window/window_input.hpp>
#include <render_toolkit/driver/orbit_controller.hpp>
#include <render_toolkit/spawn/camera.hpp>

#include <vorrik_log/log.hpp>

namespace zirivirid::visual::camera::viewport {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace ev = tarquen_editor::viewport;
using render_toolkit::driver::orbit_controller::ActiveCameraData;
using render_toolkit::spawn::camera::WindowCamera;

namespace {

constexpr std::string_view kLogTarget = "zirivirid::visual::camera::viewport";

// The alive check comes first because an owner recorded earlier may have been despawned since.
bool is_viewport(app::World& world, app::Entity entity) { return world.is_alive(entity) && world.get<ev::ViewportState>(entity) != nullptr; }

// A viewport without a binding and one whose binding resolves to no camera give the same empty
// result.
std::optional<app::Entity> resolved(app::World& world, app::Entity viewport) {
    const auto* binding = world.get<ev::ViewportCameraBinding>(viewport);
    return binding != nullptr ? binding->resolved() : std::nullopt;
}

// Null when the frame's window is gone or has no resolution; callers then treat the viewport as
// not shown.
const ev::WindowResolution* frame_window(app::World& world, const ev::ViewportFrame& frame) {
    return world.is_alive(frame.window) ? world.get<ev::WindowResolution>(frame.window) : nullptr;
}

/// `frame` cut from `window` in physical pixels, fitted to `camera`'s fixed
/// resolution (or to 1) when the frame keeps the aspect ratio.
std::optional<rr::Viewport> fitted_rect(const ev::ViewportFrame& frame, const ev::WindowResolution& window, const WindowCamera& camera) {
    // The conversion may give no rectangle, and that empty result is passed on, which leaves the
    // camera inactive.
    std::optional<rr::Viewport> rect = frame.logical_to_physical(window);
    if (rect && frame.lock_aspect_ratio) {
        // A fixed resolution of 1920 by 1080 gives about 1.78, and no fixed resolution gives a
        // square. The division needs a height above zero, which the scene cameras'
        // `fixed_resolution` ensures.
        const float aspect = camera.fixed_resolution
                                 ? static_cast<float>(camera.fixed_resolution->width) / static_cast<float>(camera.fixed_resolution->height)
                                 : 1.0f;
        rect = ev::fit_camera_viewport_aspect(*rect, aspect);
    }
    return rect;
}

/// The output rectangle of `camera` shown by `owner`, if it is shown.
std::optional<rr::Viewport> output_rect(app::World& world, app::Entity owner, const WindowCamera& camera) {
    // A viewport without `ViewActive` is not shown, so its camera gets no rectangle although the
    // viewport still owns it.
    if (world.get<tarquen_editor::view::ViewActive>(owner) == nullptr) return std::nullopt;
    const auto* frame = world.get<ev::ViewportFrame>(owner);
    const ev::WindowResolution* window = frame != nullptr ? frame_window(world, *frame) : nullptr;
    return window != nullptr ? fitted_rect(*frame, *window, camera) : std::nullopt;
}

/// The shown viewport the pointer works on: the one owning the input while
/// a button is held, else the one under the pointer; none unless exactly one.
std::optional<app::Entity> pointer_viewport(app::World& world) {
    const auto* buttons = world.get_resource<render_platform::window::MouseInput>();
    // Without a mouse resource no button counts as held, and hovering decides.
    const bool held = buttons != nullptr && !buttons->pressed().empty();
    std::optional<app::Entity> chosen;
    for (auto [viewport, hovered, owner] :
         world.query<app::Entity, app::Opt<const tarquen_editor::view::ViewHovered>, app::Opt<const tarquen_editor::view::ViewInputOwner>,
                     app::With<ev::ViewportState>, app::With<tarquen_editor::view::ViewActive>, app::With<ev::ViewportFrame>,
                     app::With<ev::ViewportCameraBinding>>()) {
        // During a drag the input owner counts and not the hovered view, so the camera keeps
        // following when the pointer leaves its viewport.
        if (!(held ? owner != nullptr : hovered != nullptr)) continue;
        // A second match makes the choice ambiguous, so no viewport gets the input.
        if (chosen) return std::nullopt;
        chosen = viewport;
    }
    return chosen;
}

/// The orbit controller's record for the camera `viewport` shows, when it
/// is active, owned by that viewport and cut from its window.
std::optional<ActiveCameraData> active_camera_of(app::World& world, app::Entity viewport) {
    const std::optional<app::Entity> camera = resolved(world, viewport);
    if (!camera || !world.is_alive(*camera)) return std::nullopt;
    const rr::Camera* output = world.get<rr::Camera>(*camera);
    const WindowCamera* window_camera = world.get<WindowCamera>(*camera);
    // The viewport has to be the recorded owner, because a viewport whose claim was refused may
    // still be bound to the camera until its queued unbinding is applied.
    if (output == nullptr || window_camera == nullptr || !output->is_active || window_camera->viewport != viewport) return std::nullopt;
    // Dereferenced without a check: `viewport` must have a frame, which the query in
    // `pointer_viewport` guarantees.
    const ev::ViewportFrame& frame = *world.get<ev::ViewportFrame>(viewport);
    const ev::WindowResolution* window = frame_window(world, frame);
    if (window == nullptr) return std::nullopt;
    const std::optional<rr::Viewport> rect = fitted_rect(frame, *window, *window_camera);
    if (!rect) return std::nullopt;
    // Sizes are handed on in logical pixels. At a scale of 2, a rectangle of 1600 by 900 physical
    // pixels becomes 800 by 450.
    const float scale = window->scale_factor();
    return ActiveCameraData{*camera, rect->physical_size.cast<float>() / scale,
                            Eigen::Vector2f(static_cast<float>(window->physical_width), static_cast<float>(window->physical_height)) / scale,
                            true};
}

// Two empty rectangles are equal, so a hidden camera is not rewritten on each run.
bool same_rect(const std::optional<rr::Viewport>& a, const std::optional<rr::Viewport>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->physical_position == b->physical_position && a->physical_size == b->physical_size && a->min_depth == b->min_depth &&
                  a->max_depth == b->max_depth);
}

// Copies the real window's framebuffer size to the entity that stands for it among the viewports.
// Without a primary window the stored size stays as it is.
void follow_primary_window(app::World& world) {
    const auto* primary = world.get_resource<render_platform::window::PrimaryWindow>();
    if (primary == nullptr) return;
    const auto [width, height] = primary->window().framebuffer_size();
    for (auto resolution : world.query<ev::WindowResolution, app::With<PrimaryWindowEntity>>()) {
        if (resolution.read().physical_width != width || resolution.read().physical_height != height) {
            resolution->physical_width = width;
            resolution->physical_height = height;
        }
    }
}

}  // namespace

// Works in a fixed order: window size, releases, claims, outputs. Releasing before claiming lets a
// camera dropped by one viewport pass to another in the same run, and the rectangles come last
// because they depend on both the window size and the owner.
void sync_window_camera_outputs(app::World& world) {
    follow_primary_window(world);
    // Release owners that closed, unbound or bound another camera.
    for (auto [entity, window_camera] : world.query<app::Entity, WindowCamera>()) {
        const std::optional<app::Entity> owner = window_camera.read().viewport;
        // An empty binding also differs from `entity`, so unbinding releases the camera too.
        if (owner && (!is_viewport(world, *owner) || resolved(world, *owner) != entity)) window_camera->viewport.reset();
    }
    // Claims, in entity order: a camera already owned refuses later viewports.
    for (auto [viewport, binding] : world.query<app::Entity, const ev::ViewportCameraBinding, app::With<ev::ViewportState>>()) {
        const std::optional<app::Entity> camera = binding.resolved();
        if (!camera || !world.is_alive(*camera)) continue;
        app::Mut<WindowCamera> window_camera = world.get_mut<WindowCamera>(*camera);
        // Cameras without `WindowCamera`, such as those drawing into images, cannot be claimed.
        if (!window_camera) continue;
        const std::optional<app::Entity> owner = window_camera.read().viewport;
        // If viewports A and B both bind a free camera, the one visited first becomes its owner
        // and the other is unbound below. An owner met again on a later run takes neither branch.
        if (!owner) {
            window_camera->viewport = viewport;
        } else if (*owner != viewport) {
            vorrik_log::warn(kLogTarget, "Viewport {} cannot bind exclusive Camera {}; it is owned by Viewport {}", app::debug_string(viewport),
                             app::debug_string(*camera), app::debug_string(*owner));
            // Queued as a command because the loop is still iterating over the bindings. Once it
            // is applied, the viewport no longer asks for this camera and the warning does not
            // repeat.
            world.commands().entity(viewport).insert(ev::ViewportCameraBinding{ev::Unbound{}});
        }
    }
    for (auto [camera, window_camera, enabled] : world.query<rr::Camera, const WindowCamera, app::Opt<const CameraEnabled>>()) {
        const std::optional<rr::Viewport> rect =
            window_camera.viewport ? output_rect(world, *window_camera.viewport, window_camera) : std::nullopt;
        if (!std::holds_alternative<rr::WindowTarget>(camera.read().target)) camera->target = rr::WindowTarget{};
        if (!same_rect(camera.read().viewport, rect)) camera->viewport = rect;
        // A camera needs a rectangle to be active. A missing `CameraEnabled` counts as enabled, so
        // only an explicit false switches off a camera that is shown.
        const bool active = rect.has_value() && (enabled == nullptr || enabled->value);
        if (camera.read().is_active != active) camera->is_active = active;
    }
}

// The resource is overwritten on each run, also when no camera qualifies, so the controller does
// not keep steering a camera that the pointer has left.
void sync_camera_input(app::World& world) {
    const std::optional<app::Entity> viewport = pointer_viewport(world);
    std::optional<ActiveCameraData> active = viewport ? active_camera_of(world, *viewport) : std::nullopt;
    *world.resource_mut<ActiveCameraData>() = active ? *active : ActiveCameraData{.manual = true};
}

// The window entity spawned here starts with a default resolution, which `follow_primary_window`
// replaces on the first run that finds a primary window.
void MultibodyCameraViewportPlugin::build(app::App& app) {
    // The editor's window entity too: its viewports name it as their window.
    app.world().spawn(PrimaryWindowEntity{}, ev::WindowResolution{}, tarquen_editor::EditorWindow{});
    app.add_systems(app::PostUpdate{}, app::system("zirivirid::visual::camera::viewport::sync_window_camera_outputs", &sync_window_camera_outputs)
                                           .before("render_toolkit::driver::camera_input::CameraInputSystemSet"));
    // Runs after the output sync because `active_camera_of` reads the owner and `is_active`
    // written there, and before the input set so that the controller sees this frame's camera.
    app.add_systems(app::PostUpdate{}, app::system("zirivirid::visual::camera::viewport::sync_camera_input", &sync_camera_input)
                                           .after("zirivirid::visual::camera::viewport::sync_window_camera_outputs")
                                           .before("render_toolkit::driver::camera_input::CameraInputSystemSet"));
}

}  // namespace zirivirid::visual::camera::viewport
