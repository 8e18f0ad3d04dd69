/*
 * Draws a wireframe for each 3D camera that lacks the SystemCamera marker. A perspective camera
 * gets a truncated pyramid of twelve lines, an orthographic one a flat rectangle. Corners are
 * worked out in the camera's own frame, which looks along local -z, and the entity's global
 * transform then places them in the world.
 */
#include <zirivirid/gizmos/camera_frustum.hpp>

#include "drawing.hpp"

#include <array>
#include <cmath>
#include <variant>

namespace zirivirid::gizmos::camera_frustum {

namespace {

namespace rr = render_platform::render;

// Index pairs into the result of frustum_corners: four edges of the near face, four of the deeper
// face, then four that join them. The last group needs both faces to list their corners in the
// same order, so that corner i + 4 lies behind corner i.
constexpr std::array<std::array<int, 2>, 12> kEdges{{{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4},
                                                     {0, 4}, {1, 5}, {2, 6}, {3, 7}}};

/// The near face's corners, then those of the face at `depth_percent` of the depth range.
std::array<Eigen::Vector3f, 8> frustum_corners(const rr::PerspectiveProjection& p, float depth_percent) {
    // With near 0.1, far 100.1 and 10 percent, the deeper face lies at 0.1 + 100 * 10 * 0.01 =
    // 10.1.
    const float depth = p.near + (p.far - p.near) * depth_percent * 0.01f;
    std::array<Eigen::Vector3f, 8> corners;
    // Half the vertical angle gives half the height per unit of distance: a right angle gives h =
    // d.
    const float tangent = std::tan(p.fov / 2.0f);
    for (int face = 0; face < 2; ++face) {
        const float d = face == 0 ? p.near : depth;
        const float h = d * tangent;
        const float w = p.aspect_ratio * h;
        corners[4 * face + 0] = {-w, -h, -d};
        corners[4 * face + 1] = {w, -h, -d};
        corners[4 * face + 2] = {w, h, -d};
        corners[4 * face + 3] = {-w, h, -d};
    }
    return corners;
}

}  // namespace

void camera_frustum_gizmos(
    render_platform::app::ResMut<rr::Gizmos> gizmos, render_platform::app::Res<GizmosSettings> settings,
    render_platform::app::Query<const render_platform::app::GlobalTransform, const rr::Projection,
                                render_platform::app::With<rr::Camera3d>,
                                render_platform::app::Without<render_toolkit::spawn::camera::SystemCamera>>
        cameras) {
    if (!settings->draw_camera_frustum) return;
    rr::GizmoGroup group = gizmos->group();
    const Eigen::Vector4f color = detail::linear(settings->camera_frustum_color);
    for (auto [transform, projection] : cameras) {
        if (const auto* perspective = std::get_if<rr::PerspectiveProjection>(&projection.kind)) {
            const std::array<Eigen::Vector3f, 8> corners = frustum_corners(*perspective, settings->frustum_depth_percent);
            for (const auto& [a, b] : kEdges)
                group.line(transform.transform_point(corners[a]), transform.transform_point(corners[b]), color);
        } else {
            // Throws std::bad_variant_access if the projection is of neither kind.
            const auto& ortho = std::get<rr::OrthographicProjection>(projection.kind);
            const float w = ortho.half_width, h = ortho.half_height;
            const std::array<Eigen::Vector3f, 4> area{{{-w, -h, 0.0f}, {w, -h, 0.0f}, {w, h, 0.0f}, {-w, h, 0.0f}}};
            // The modulo closes the loop: the last corner, 3, joins (3 + 1) % 4 = 0.
            for (std::size_t i = 0; i < area.size(); ++i)
                group.line(transform.transform_point(area[i]), transform.transform_point(area[(i + 1) % area.size()]), color);
        }
    }
}

}  // namespace zirivirid::gizmos::camera_frustum
