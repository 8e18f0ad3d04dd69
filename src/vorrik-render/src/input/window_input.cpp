#include <vorrik_render/input/window_input.hpp>

#include <vorrik_render/input/service_events.hpp>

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
        if (!camera.is_active || !std::holds_alternative<rr::WindowTarget>(camera.target)) continue;
        if (++cameras > 1) return std::nullopt;
        const std::array<double, 2> at = cursor.value_or(std::array<double, 2>{0.0, 0.0});
        const float x = static_cast<float>(2.0 * at[0] / image->width - 1.0);
        const float y = static_cast<float>(1.0 - 2.0 * at[1] / image->height);
        const Eigen::Matrix4f world_from_clip = transform.to_matrix() * projection.matrix().inverse();
        // Depth is reversed: 1 is the near plane.
        const auto unproject = [&](float depth) {
            const Eigen::Vector4f p = world_from_clip * Eigen::Vector4f(x, y, depth, 1.0f);
            return Eigen::Vector3f(p.head<3>() / p.w());
        };
        const Eigen::Vector3f near = unproject(1.0f);
        const Eigen::Vector3f direction = (unproject(0.5f) - near).normalized();
        const bool perspective = std::holds_alternative<rr::PerspectiveProjection>(projection.kind);
        const Eigen::Vector3f origin = perspective ? transform.translation() : near;
        ray = MouseRay{{origin.x(), origin.y(), origin.z()}, {direction.x(), direction.y(), direction.z()}};
    }
    return ray;
}

void send_window_input(rp::World& world, rp::channel::Sender<msg::EventPtr>& events) {
    const auto* primary = world.get_resource<render_platform::window::PrimaryWindow>();
    if (primary == nullptr) return;
    const render_platform::window::WindowInput& input = primary->window().input();
    (void)events.send(std::make_unique<service::KeyboardInputUpdate>(input.keys));
    (void)events.send(std::make_unique<service::MouseButtonInputUpdate>(input.buttons));
    if (input.buttons.just_pressed().contains(MouseButton::of(MouseButton::Kind::Left))) {
        if (std::optional<MouseRay> ray = window_mouse_ray(world, input.cursor)) (void)events.send(std::make_unique<service::MouseRayUpdate>(*ray));
    }
    // The editor's resource comes with its GUI.
    if (const auto* editor = world.get_resource<tarquen_editor::Editor>()) {
        (void)events.send(std::make_unique<service::InspectorUpdate>(editor->inspector_events));
    }
}

}  // namespace vorrik_render::input
