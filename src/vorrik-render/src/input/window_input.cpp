/*
 * Samples the window's input and sends it to the client as events. Keyboard and mouse updates go
 * out on each call that finds a primary window, and inspector events follow if the editor exists.
 * On a left click the mouse update also carries a ray from the window's 3D camera through the
 * cursor.
 */
#include <vorrik_render/input/window_input.hpp>

#include <vorrik_render/input/service_events.hpp>

#include <render_toolkit/driver/camera_view.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/projection.hpp>
#include <render_platform/window/window_plugin.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/transform.hpp>

#include <tarquen_editor/editor.hpp>

namespace vorrik_render::input {

namespace rp = render_platform::app;
namespace rr = render_platform::render;

// Gives no ray when the window image is missing or has a zero side, or when no active 3D camera
// draws to the window.
std::optional<MouseRay> window_mouse_ray(rp::World& world, std::optional<std::array<double, 2>> cursor) {
    const auto* window = world.get_resource<rr::WindowImage>();
    const auto* images = world.get_resource<rp::Assets<rr::Image>>();
    if (window == nullptr || images == nullptr) return std::nullopt;
    const rr::Image* image = images->get(window->image);
    if (image == nullptr || image->width == 0 || image->height == 0) return std::nullopt;
    std::optional<MouseRay> ray;
    int cameras = 0;
    for (auto [camera, projection, transform] :
         world.query<const rr::Camera, const rr::Projection, const rp::GlobalTransform, rp::With<rr::Camera3d>>()) {
        // Inactive cameras and those with another target are skipped before counting, so they do
        // not make the choice ambiguous.
        if (!camera.is_active || !std::holds_alternative<rr::WindowTarget>(camera.target)) continue;
        // With two matching cameras it is unclear which one the click belongs to, so the ray
        // already computed for the first is discarded.
        if (++cameras > 1) return std::nullopt;
        // Without a cursor position the ray goes through pixel (0, 0).
        const std::array<double, 2> at = cursor.value_or(std::array<double, 2>{0.0, 0.0});
        const render_toolkit::driver::camera_view::Ray r = render_toolkit::driver::camera_view::camera_ray(
            transform, projection, Eigen::Vector2f(static_cast<float>(at[0]), static_cast<float>(at[1])),
            Eigen::Vector2f(static_cast<float>(image->width), static_cast<float>(image->height)));
        const Eigen::Vector3f& origin = r.origin;
        const Eigen::Vector3f& direction = r.direction;
        ray = MouseRay{{origin.x(), origin.y(), origin.z()}, {direction.x(), direction.y(), direction.z()}};
    }
    return ray;
}

// Failed sends are ignored, so a receiver that has gone does not disturb the caller.
void send_window_input(rp::World& world, rp::channel::Sender<msg::EventPtr>& events) {
    const auto* primary = world.get_resource<render_platform::window::PrimaryWindow>();
    if (primary == nullptr) return;
    const render_platform::window::WindowInput& input = primary->window().input();
    (void)events.send(std::make_unique<service::KeyboardInputUpdate>(input.keys));
    std::optional<MouseRay> ray;
    // The ray is computed only in the frame where the left button goes down. In other frames it
    // stays empty, and the receiving update then leaves an earlier ray in place until the input is
    // cleared.
    if (input.buttons.just_pressed().contains(MouseButton::of(MouseButton::Kind::Left))) ray = window_mouse_ray(world, input.cursor);
    (void)events.send(std::make_unique<service::MouseButtonInputUpdate>(input.buttons, ray));
    // The editor's resource comes with its GUI.
    if (const auto* editor = world.get_resource<tarquen_editor::Editor>()) {
        (void)events.send(std::make_unique<service::InspectorUpdate>(editor->inspector_events));
    }
}

}  // namespace vorrik_render::input
