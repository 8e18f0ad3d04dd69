/*
 * Turns a camera's target and viewport into a pixel rectangle, and a cursor position in that
 * target into a world-space ray. `view_rect` looks up the target's image for its size and lets the
 * viewport override it. `view_ray` makes the cursor relative to that rectangle and leaves the
 * unprojection to `camera_ray`.
 */
#include <render_toolkit/driver/camera_view.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/window/input_state.hpp>

#include <variant>

namespace render_toolkit::driver::camera_view {
namespace {

namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;

// A window target is looked up through the `WindowImage` resource. Null means that the image is
// not available, or that the target is neither a window nor an image.
const rr::Image* target_image(const app::World& world, const rr::RenderTarget& target) {
    const auto* images = world.get_resource<app::Assets<rr::Image>>();
    if (images == nullptr) return nullptr;
    if (std::holds_alternative<rr::WindowTarget>(target)) {
        const auto* window = world.get_resource<rr::WindowImage>();
        return window == nullptr ? nullptr : images->get(window->image);
    }
    if (const auto* image = std::get_if<rr::ImageTarget>(&target)) return images->get(image->image);
    return nullptr;
}

float window_scale_factor(app::World& world) {
    for (const rw::WindowState& window :
         world.query<const rw::WindowState, app::With<rw::PrimaryWindowMarker>>()) {
        return window.scale_factor();
    }
    return 1.0f;
}

}  // namespace

Ray camera_ray(const app::GlobalTransform& global, const rr::Projection& projection, const Eigen::Vector2f& pixel,
               const Eigen::Vector2f& size) {
    // Pixels run from 0 to the size with y down, clip coordinates from -1 to 1 with y up: pixel
    // (600, 150) of 800 x 600 becomes (0.5, 0.5). `size` must not be zero.
    const float x = 2.0f * pixel.x() / size.x() - 1.0f;
    const float y = 1.0f - 2.0f * pixel.y() / size.y();
    const Eigen::Matrix4f world_from_clip = global.to_matrix() * projection.matrix().inverse();
    // Depth is reversed: 1 is the near plane.
    const auto unproject = [&](float depth) {
        const Eigen::Vector4f p = world_from_clip * Eigen::Vector4f(x, y, depth, 1.0f);
        return Eigen::Vector3f(p.head<3>() / p.w());
    };
    const Eigen::Vector3f near = unproject(1.0f);
    // The second point is taken at depth 0.5 because depth 0 may lie at infinity, where the
    // division by w has no finite result.
    const Eigen::Vector3f direction = (unproject(0.5f) - near).normalized();
    const bool perspective = std::holds_alternative<rr::PerspectiveProjection>(projection.kind);
    return Ray{perspective ? global.translation() : near, direction};
}

Ray view_ray(const ViewRect& rect, const app::GlobalTransform& global, const rr::Projection& projection, const Eigen::Vector2f& cursor) {
    // With a viewport at (400, 0), a cursor at (500, 50) is pixel (100, 50) of the camera's image.
    return camera_ray(global, projection, cursor - rect.position, rect.size);
}

std::optional<ViewRect> view_rect(app::World& world, const rr::Camera& camera) {
    const rr::Image* image = target_image(world, camera.target);
    if (image == nullptr) return std::nullopt;
    return view_rect(camera, Eigen::Vector2f(static_cast<float>(image->width), static_cast<float>(image->height)),
                     std::holds_alternative<rr::WindowTarget>(camera.target) ? window_scale_factor(world) : 1.0f);
}

ViewRect view_rect(const rr::Camera& camera, const Eigen::Vector2f& whole, float scale_factor) {
    ViewRect rect;
    rect.scale_factor = scale_factor;
    // The viewport is taken as it is, without clipping it to `whole`.
    if (camera.viewport) {
        rect.position = camera.viewport->physical_position.cast<float>();
        rect.size = camera.viewport->physical_size.cast<float>();
    } else {
        rect.size = whole;
    }
    return rect;
}

}  // namespace render_toolkit::driver::camera_view
