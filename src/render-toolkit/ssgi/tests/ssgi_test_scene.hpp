#pragma once

// Synthetic views for the shader tests: a camera at the origin looking down
// -z (world = view) through a reversed-depth, infinite perspective with a
// 90 degree field of view, and planes ray-cast per pixel on the CPU into
// depth, G-buffer and prepass-normal texels of a viewport inside a target.

#include "pre_ray_shader_fixture.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace render_toolkit::ssgi::testing {

using GbufferTexel = std::array<std::uint32_t, 4>;

/// The deferred G-buffer's octahedral normal in two 15-bit halves.
inline std::uint32_t pack_normal(Eigen::Vector3f n) {
    n /= n.cwiseAbs().sum();
    Eigen::Vector2f e = n.head<2>();
    if (n.z() < 0.0f) {
        e = Eigen::Vector2f(1.0f - std::abs(n.y()), 1.0f - std::abs(n.x()))
                .cwiseProduct(Eigen::Vector2f(n.x() >= 0.0f ? 1.0f : -1.0f, n.y() >= 0.0f ? 1.0f : -1.0f));
    }
    const auto q = [](float v) { return static_cast<std::uint32_t>(std::lround((v * 0.5f + 0.5f) * 32767.0f)); };
    return q(e.x()) | (q(e.y()) << 15);
}

/// A G-buffer texel: the base colour bytes, roughness and metallic bytes,
/// reflectance 0.5, occlusion 1, lighting pass 1.
inline GbufferTexel gbuffer_texel(std::uint32_t roughness, std::uint32_t metallic, const Eigen::Vector3f& n,
                                  std::uint32_t base = 0x7f7f7fu) {
    return {base | (roughness << 24), 0u, metallic | (128u << 8) | (255u << 16) | (1u << 24), pack_normal(n)};
}

inline constexpr float kSceneNear = 0.1f;

inline Eigen::Matrix4f scene_clip_from_view() {
    Eigen::Matrix4f p = Eigen::Matrix4f::Zero();
    p(0, 0) = 1.0f;
    p(1, 1) = 1.0f;
    p(2, 3) = kSceneNear;
    p(3, 2) = -1.0f;
    return p;
}

/// The view record of the scene camera for a viewport at (x0, y0) of `v`.
inline SsgiViewRecord scene_view_record(const PreRayView& v, std::uint32_t x0, std::uint32_t y0) {
    SsgiViewRecord record;
    record.clip_from_view = scene_clip_from_view();
    record.view_from_clip = record.clip_from_view.inverse();
    record.clip_from_world = record.clip_from_view;
    record.world_from_clip = record.view_from_clip;
    record.viewport = Eigen::Vector4f(float(x0), float(y0), float(v.width), float(v.height));
    return record;
}

/// The camera ray's direction (z = -1) through the centre of viewport pixel (x, y).
inline Eigen::Vector3f pixel_ray(const PreRayView& v, float x, float y) {
    const float u = (x + 0.5f) / float(v.width), w = (y + 0.5f) / float(v.height);
    return {2.0f * u - 1.0f, 1.0f - 2.0f * w, -1.0f};
}

/// The viewport pixel a view-space point projects to.
inline Eigen::Vector2f project_to_pixel(const PreRayView& v, const Eigen::Vector3f& point) {
    const Eigen::Vector2f ndc(point.x() / -point.z(), point.y() / -point.z());
    return {(ndc.x() * 0.5f + 0.5f) * float(v.width), (0.5f - ndc.y() * 0.5f) * float(v.height)};
}

struct ScenePlane {
    /// Points p with normal . p = offset; `normal` is what the G-buffer holds.
    Eigen::Vector3f normal;
    float offset;
    std::uint32_t roughness = 0, metallic = 0;
    std::uint32_t base = 0x7f7f7fu;
    /// The plane as seen, when its G-buffer normal differs from its geometry.
    std::optional<Eigen::Vector3f> shading_normal;
};

struct SceneHit {
    float t = std::numeric_limits<float>::infinity();
    int plane = -1;
};

inline SceneHit cast(const std::vector<ScenePlane>& planes, const Eigen::Vector3f& origin, const Eigen::Vector3f& direction) {
    SceneHit hit;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        const float along = planes[i].normal.dot(direction);
        if (std::abs(along) < 1e-9f) continue;
        const float t = (planes[i].offset - planes[i].normal.dot(origin)) / along;
        if (t > 1e-4f && t < hit.t) hit = {t, int(i)};
    }
    return hit;
}

/// The planes drawn into `v`'s depth, G-buffer and prepass normals, with the viewport at (x0, y0).
struct SceneImages {
    std::vector<float> depth;
    std::vector<GbufferTexel> gbuffer;
    std::vector<Eigen::half> normals;
    /// Per viewport pixel: which plane (-1 for the sky).
    std::vector<int> plane_of;
};

inline SceneImages draw_scene(const PreRayView& v, std::uint32_t x0, std::uint32_t y0, const std::vector<ScenePlane>& planes) {
    SceneImages images;
    const std::size_t texels = std::size_t{v.target_width} * v.target_height;
    images.depth.assign(texels, 0.0f);
    images.gbuffer.assign(texels, GbufferTexel{});
    images.normals.assign(texels * 4, Eigen::half(0.0f));
    images.plane_of.assign(std::size_t{v.width} * v.height, -1);
    for (std::uint32_t y = 0; y < v.height; ++y) {
        for (std::uint32_t x = 0; x < v.width; ++x) {
            const Eigen::Vector3f ray = pixel_ray(v, float(x), float(y));
            const SceneHit hit = cast(planes, Eigen::Vector3f::Zero(), ray);
            if (hit.plane < 0) continue;
            const ScenePlane& plane = planes[std::size_t(hit.plane)];
            const Eigen::Vector3f n = plane.shading_normal.value_or(plane.normal);
            const std::size_t i = std::size_t{y + y0} * v.target_width + x + x0;
            images.depth[i] = kSceneNear / hit.t;
            images.gbuffer[i] = gbuffer_texel(plane.roughness, plane.metallic, n, plane.base);
            for (int c = 0; c < 3; ++c) images.normals[i * 4 + std::size_t(c)] = Eigen::half(n[c]);
            images.plane_of[std::size_t{y} * v.width + x] = hit.plane;
        }
    }
    return images;
}

}  // namespace render_toolkit::ssgi::testing
