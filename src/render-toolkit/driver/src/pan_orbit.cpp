#include <render_toolkit/driver/pan_orbit.hpp>

#include <Eigen/Geometry>

#include <variant>

namespace render_toolkit::driver::pan_orbit {

void apply_orbit_transform(const Eigen::Vector3f& focus, const std::array<Eigen::Vector3f, 3>& axis,
                           render_platform::app::Transform& transform, render_platform::render::Projection& projection,
                           float yaw, float pitch, float radius) {
    // Turning by -pitch puts a camera of positive pitch above the focus looking down, its up vector on the
    // scene's side of the yaw axis.
    const Eigen::Quaternionf rotation = Eigen::Quaternionf(Eigen::AngleAxisf(yaw, axis[1].normalized())) *
                                        Eigen::Quaternionf(Eigen::AngleAxisf(-pitch, axis[0].normalized()));
    float distance = radius;
    if (auto* ortho = std::get_if<render_platform::render::OrthographicProjection>(&projection.kind)) {
        ortho->scale = radius;
        distance = 0.5f * (ortho->near + ortho->far);
    }
    transform.rotation = rotation;
    transform.translation = focus + rotation * Eigen::Vector3f(0.0f, 0.0f, distance);
}

}  // namespace render_toolkit::driver::pan_orbit
