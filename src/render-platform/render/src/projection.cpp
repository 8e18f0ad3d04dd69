/*
 * Builds projection matrices with reversed depth, 1 at the near plane and falling with distance,
 * and converts such a depth back to a view distance. The perspective form has no far plane.
 * `Projection` forwards to whichever kind it holds, and `update` has to run after a resize before
 * `matrix` reflects the new size.
 */
#include <render_platform/render/projection.hpp>

#include <cmath>
#include <limits>

namespace render_platform::render {

Eigen::Matrix4f PerspectiveProjection::matrix() const {
    // `fov` is the full vertical angle in radians: a right angle gives f = 1.
    const float f = 1.0f / std::tan(0.5f * fov);
    Eigen::Matrix4f m = Eigen::Matrix4f::Zero();
    m(0, 0) = f / aspect_ratio;
    m(1, 1) = f;
    // z_clip = near, w_clip = -z_view: depth = near / distance.
    m(2, 3) = near;
    m(3, 2) = -1.0f;
    return m;
}

float PerspectiveProjection::view_distance(float depth) const noexcept {
    // Depth 0 stands for infinitely far. With near 0.1, a depth of 0.5 is 0.2 away.
    if (depth <= 0.0f) return std::numeric_limits<float>::infinity();
    return near / depth;
}

Eigen::Matrix4f OrthographicProjection::matrix() const {
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    m(0, 0) = 1.0f / half_width;
    m(1, 1) = 1.0f / half_height;
    // depth = (far + z_view) / (far - near): 1 at distance near, 0 at far.
    m(2, 2) = 1.0f / (far - near);
    m(2, 3) = far / (far - near);
    return m;
}

float OrthographicProjection::view_distance(float depth) const noexcept {
    // Undoes the matrix's linear depth: near 1, far 5 and depth 0.5 give 3.
    return far - depth * (far - near);
}

Eigen::Matrix4f Projection::matrix() const {
    return std::visit([](const auto& p) { return p.matrix(); }, kind);
}

float Projection::view_distance(float depth) const noexcept {
    return std::visit([depth](const auto& p) { return p.view_distance(depth); }, kind);
}

void Projection::update(float width, float height) {
    // A size without area keeps the previous extents, as a zero would end up in a divisor of
    // `matrix`.
    if (width <= 0.0f || height <= 0.0f) return;
    if (auto* perspective = std::get_if<PerspectiveProjection>(&kind)) {
        perspective->aspect_ratio = width / height;
        return;
    }
    auto& ortho = std::get<OrthographicProjection>(kind);
    if (const auto* window = std::get_if<ScalingWindowSize>(&ortho.scaling_mode)) {
        // 800 pixels at 100 per unit and scale 1 give a half width of 4.
        ortho.half_width = 0.5f * width / window->pixels_per_unit * ortho.scale;
        ortho.half_height = 0.5f * height / window->pixels_per_unit * ortho.scale;
    } else {
        const float h = std::get<ScalingFixedVertical>(ortho.scaling_mode).viewport_height;
        ortho.half_height = 0.5f * h * ortho.scale;
        // Uses the half height just set: a viewport height of 10 in 1600x800 gives 5 and 10.
        ortho.half_width = ortho.half_height * width / height;
    }
}

}  // namespace render_platform::render
