#pragma once

// A splat as one view sees it: its centre and depth in the view's
// normalised device coordinates, the inverse of its screen covariance in
// pixels, the two half-axes of the quad that bounds it and its colour.

#include <splat_render/cloud.hpp>

#include <Eigen/Core>

#include <array>
#include <cstddef>
#include <optional>

namespace splat_render {

/// Added to the screen covariance's diagonal, in square pixels, so that no
/// splat is thinner than a pixel's footprint.
inline constexpr float kLowPassPx2 = 0.3f;

/// A perspective view linearises the footprint of a splat whose centre
/// lies past this many half-widths or half-heights of the view's centre
/// where this guard band ends: far off the axis, near the eye's plane, the
/// footprint at the centre itself grows without bound.
inline constexpr float kGuardBand = 1.3f;

/// 64 bytes, the layout of the GPU instance buffer too.
struct ProjectedSplat {
    /// x, y, depth in normalised device coordinates; w: view depth.
    Eigen::Vector4f center;
    /// The quad's two half-axes in pixels: (a.x, a.y, b.x, b.y).
    Eigen::Vector4f axes;
    /// The screen covariance's inverse (xx, xy, yy) in 1/px²; w unused.
    Eigen::Vector4f conic;
    /// Linear RGB and opacity.
    Eigen::Vector4f color;
};
static_assert(sizeof(ProjectedSplat) == 64);

/// What a view needs to project splats.
struct SplatView {
    Eigen::Matrix4f view_from_world;
    Eigen::Matrix4f clip_from_view;
    /// The viewport in pixels.
    Eigen::Vector2f size;
    /// The eye in the world (for the colour's view direction).
    Eigen::Vector3f eye;
    bool orthographic = false;
    /// The direction the camera looks along, for an orthographic view.
    Eigen::Vector3f forward = -Eigen::Vector3f::UnitZ();
};

/// How a cloud is placed and drawn.
struct CloudPlacement {
    Eigen::Matrix4f world_from_local = Eigen::Matrix4f::Identity();
    float global_scale = 1.0f;
    float global_opacity = 1.0f;
    bool opacity_adaptive_radius = true;
};

/// The 3-D covariance of splat i in the cloud's frame, its scales times `scale`.
Eigen::Matrix3f splat_covariance(const PlanarGaussian3d& cloud, std::size_t i, float scale);

/// What projecting the splats of one cloud in one view shares, made once
/// for the cloud and view. Keeps references to both.
struct CloudInView {
    CloudInView(const CloudPlacement& placement, const SplatView& view);

    const CloudPlacement& placement;
    const SplatView& view;
    /// The cloud's frame turned into the view's (rotation and scale only).
    Eigen::Matrix3f eye_from_local;
    /// The world's directions turned into the cloud's frame.
    Eigen::Matrix3f local_from_world;
    /// The view's left, right, bottom and top planes in the view's space:
    /// a point e is inside where plane · (e, 1) ≥ 0.
    std::array<Eigen::Vector4f, 4> sides;
};

/// Splat i as its cloud's view sees it, or none when its centre lies behind
/// the near plane or past the far range, its ellipsoid (out to where its
/// quad reaches) lies wholly beyond one of the view's sides, its quad lies
/// outside the viewport, or it is too faint to reach 1/255 anywhere.
std::optional<ProjectedSplat> project_splat(const PlanarGaussian3d& cloud, std::size_t i, const CloudInView& seen);

/// The pixels of a view of `size` the quad of `splat` covers: its bounding
/// box, clipped to the view.
double covered_pixels(const ProjectedSplat& splat, const Eigen::Vector2f& size);

/// sRGB-encoded channel to linear light.
float srgb_to_linear(float encoded);

}  // namespace splat_render
