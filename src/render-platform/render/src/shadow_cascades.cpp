#include <render_platform/render/shadow_cascades.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace render_platform::render {
namespace {

// Spheres are rounded up to this many parts of a metre, so that the float
// noise of a moved frustum does not change a map's texel size.
constexpr float kRadiusSteps = 64.0f;

// The NDC depth of the view at view distance `distance`.
float ndc_depth(const Eigen::Matrix4f& clip_from_view, float distance) {
    const Eigen::Vector4f clip = clip_from_view * Eigen::Vector4f(0.0f, 0.0f, -distance, 1.0f);
    return clip.z() / clip.w();
}

}  // namespace

float cascade_near(const CascadeShadowConfig& config, std::size_t index) {
    if (index == 0) return config.minimum_distance;
    return config.bounds[index - 1] * (1.0f - config.overlap_proportion);
}

Eigen::Matrix3f light_from_world(const Eigen::Vector3f& light_direction) {
    const Eigen::Vector3f back = -light_direction;
    // Any up that is not along the light.
    const Eigen::Vector3f helper = std::abs(back.y()) < 0.99f ? Eigen::Vector3f::UnitY() : Eigen::Vector3f::UnitX();
    const Eigen::Vector3f right = helper.cross(back).normalized();
    const Eigen::Vector3f up = back.cross(right);
    Eigen::Matrix3f rotation;
    rotation.row(0) = right;
    rotation.row(1) = up;
    rotation.row(2) = back;
    return rotation;
}

std::size_t fit_cascades(const CascadeShadowConfig& config, const Eigen::Matrix4f& clip_from_view, const Eigen::Matrix4f& world_from_view,
                         const Eigen::Vector3f& light_direction, std::uint32_t map_size, std::span<ShadowCascade> out) {
    const std::size_t count = std::min({config.bounds.size(), MAX_CASCADES, out.size()});
    const Eigen::Matrix4f view_from_clip = clip_from_view.inverse();
    const Eigen::Matrix3f rotation = light_from_world(light_direction);
    for (std::size_t i = 0; i < count; ++i) {
        const float near = cascade_near(config, i), far = config.bounds[i];
        std::array<Eigen::Vector3f, 8> corners;
        std::size_t k = 0;
        for (const float distance : {near, far}) {
            const float z = ndc_depth(clip_from_view, distance);
            for (const float y : {-1.0f, 1.0f}) {
                for (const float x : {-1.0f, 1.0f}) {
                    const Eigen::Vector4f view = view_from_clip * Eigen::Vector4f(x, y, z, 1.0f);
                    const Eigen::Vector3f point = view.head<3>() / view.w();
                    corners[k++] = (world_from_view * point.homogeneous()).head<3>();
                }
            }
        }
        // The slice's sphere: the same for every pose of the camera.
        Eigen::Vector3f centre = Eigen::Vector3f::Zero();
        for (const Eigen::Vector3f& c : corners) centre += c;
        centre /= 8.0f;
        float radius = 0.0f;
        for (const Eigen::Vector3f& c : corners) radius = std::max(radius, (c - centre).norm());
        radius = std::ceil(radius * kRadiusSteps) / kRadiusSteps;
        // One texel of margin on each side: the snapped centre moves by less.
        const float texel = 2.0f * radius / static_cast<float>(std::max(map_size, 3u) - 2);
        const float half_extent = 0.5f * texel * static_cast<float>(std::max(map_size, 3u));
        Eigen::Vector3f light_centre = rotation * centre;
        light_centre.x() = std::floor(light_centre.x() / texel) * texel;
        light_centre.y() = std::floor(light_centre.y() / texel) * texel;
        const float z_min = light_centre.z() - radius, z_max = light_centre.z() + radius + SHADOW_CASTER_REACH;

        Eigen::Matrix4f m = Eigen::Matrix4f::Zero();
        m.block<1, 3>(0, 0) = rotation.row(0) / half_extent;
        m(0, 3) = -light_centre.x() / half_extent;
        m.block<1, 3>(1, 0) = rotation.row(1) / half_extent;
        m(1, 3) = -light_centre.y() / half_extent;
        m.block<1, 3>(2, 0) = rotation.row(2) / (z_max - z_min);
        m(2, 3) = -z_min / (z_max - z_min);
        m(3, 3) = 1.0f;
        out[i] = ShadowCascade{m, near, far, texel};
    }
    return count;
}

}  // namespace render_platform::render
