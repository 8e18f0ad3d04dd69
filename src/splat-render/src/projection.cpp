#include <splat_render/projection.hpp>

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>

namespace splat_render {
namespace {

constexpr float kFaintest = 1.0f / 255.0f;

/// The distance from `pixel` to the farthest corner of a view of `size`.
float farthest_corner(const Eigen::Vector2f& pixel, const Eigen::Vector2f& size) {
    return std::hypot(std::max(pixel.x(), size.x() - pixel.x()), std::max(pixel.y(), size.y() - pixel.y()));
}

}  // namespace

Eigen::Matrix3f splat_covariance(const PlanarGaussian3d& cloud, std::size_t i, float scale) {
    const Eigen::Matrix3f m = cloud.rotations[i].toRotationMatrix() * (cloud.scales[i] * scale).asDiagonal();
    return m * m.transpose();
}

float srgb_to_linear(float encoded) {
    return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

CloudInView::CloudInView(const CloudPlacement& placement, const SplatView& view)
    : placement(placement),
      view(view),
      eye_from_local(view.view_from_world.topLeftCorner<3, 3>() * placement.world_from_local.topLeftCorner<3, 3>()),
      local_from_world(placement.world_from_local.topLeftCorner<3, 3>().inverse()) {
    const Eigen::RowVector4f w = view.clip_from_view.row(3);
    sides = {(w + view.clip_from_view.row(0)).transpose(), (w - view.clip_from_view.row(0)).transpose(),
             (w + view.clip_from_view.row(1)).transpose(), (w - view.clip_from_view.row(1)).transpose()};
}

std::optional<ProjectedSplat> project_splat(const PlanarGaussian3d& cloud, std::size_t i, const CloudInView& seen) {
    const CloudPlacement& placement = seen.placement;
    const SplatView& view = seen.view;
    const float opacity = cloud.opacities[i] * placement.global_opacity;
    if (!(opacity >= kFaintest)) return std::nullopt;
    const Eigen::Vector4f world = placement.world_from_local * cloud.positions[i].homogeneous();
    const Eigen::Vector4f eye_space = view.view_from_world * world;
    const Eigen::Vector4f clip = view.clip_from_view * eye_space;
    if (!(clip.w() > 0.0f)) return std::nullopt;
    const Eigen::Vector3f ndc = clip.head<3>() / clip.w();
    // Reversed depth: 1 at the near plane, towards 0 far away.
    if (!(ndc.z() <= 1.0f && ndc.z() >= 0.0f)) return std::nullopt;

    // The quad reaches where the splat fades below 1/255, or three sigmas.
    const float reach = placement.opacity_adaptive_radius ? std::sqrt(2.0f * std::log(opacity / kFaintest)) : 3.0f;
    // Culled only when its ellipsoid out to that reach lies wholly beyond a
    // side of the view: measured in the view's space, so that a large splat
    // straddling an edge stays, and parts behind the eye distort nothing.
    const Eigen::Matrix3f eye_covariance =
        seen.eye_from_local * splat_covariance(cloud, i, placement.global_scale) * seen.eye_from_local.transpose();
    for (const Eigen::Vector4f& side : seen.sides) {
        const Eigen::Vector3f normal = side.head<3>();
        const float inside = side.dot(eye_space);
        if (inside < 0.0f && inside * inside > reach * reach * normal.dot(eye_covariance * normal)) return std::nullopt;
    }

    // d pixel / d eye-space point, from the projection itself, so that any
    // projection (perspective, off-centre, orthographic) maps right; in a
    // perspective, at the guard band's edge for a centre past it.
    const Eigen::Vector2f linearised =
        view.orthographic ? Eigen::Vector2f(ndc.head<2>()) : Eigen::Vector2f(ndc.head<2>().cwiseMax(-kGuardBand).cwiseMin(kGuardBand));
    Eigen::Matrix<float, 2, 3> jacobian;
    for (int k = 0; k < 2; ++k) {
        jacobian.row(k) = (view.clip_from_view.block<1, 3>(k, 0) - linearised[k] * view.clip_from_view.block<1, 3>(3, 0)) / clip.w() *
                          (0.5f * view.size[k]);
    }
    Eigen::Matrix2f screen = jacobian * eye_covariance * jacobian.transpose();
    screen.diagonal().array() += kLowPassPx2;
    const float a = screen(0, 0), b = screen(0, 1), c = screen(1, 1);
    const float det = a * c - b * b;
    if (!(det > 0.0f)) return std::nullopt;

    const float mid = 0.5f * (a + c);
    const float spread = std::sqrt(std::max(mid * mid - det, 0.0f));
    const float major = mid + spread, minor = std::max(mid - spread, 1e-12f);
    Eigen::Vector2f along = std::abs(b) > 1e-12f ? Eigen::Vector2f(b, major - a).normalized()
                                                 : (a >= c ? Eigen::Vector2f::UnitX() : Eigen::Vector2f::UnitY());
    const Eigen::Vector2f across(-along.y(), along.x());
    const Eigen::Vector2f pixel = (ndc.head<2>() * 0.5f + Eigen::Vector2f::Constant(0.5f)).cwiseProduct(view.size);
    // No half-axis reaches past the view's farthest corner: the quad covers
    // the same pixels of the view, and its corners stay finite.
    const float bound = farthest_corner(pixel, view.size);
    const Eigen::Vector2f axis_a = along * std::min(reach * std::sqrt(major), bound);
    const Eigen::Vector2f axis_b = across * std::min(reach * std::sqrt(minor), bound);

    const Eigen::Vector2f extent(std::hypot(axis_a.x(), axis_b.x()), std::hypot(axis_a.y(), axis_b.y()));
    if ((pixel + extent).minCoeff() < 0.0f || pixel.x() - extent.x() > view.size.x() || pixel.y() - extent.y() > view.size.y()) {
        return std::nullopt;
    }

    // The coefficients hold colour in the cloud's own frame.
    const Eigen::Vector3f towards = view.orthographic ? view.forward : Eigen::Vector3f(world.head<3>() - view.eye);
    const Eigen::Vector3f local_direction = (seen.local_from_world * towards).normalized();
    const Eigen::Vector3f rgb = splat_color(cloud, i, local_direction).cwiseMin(1.0f);

    ProjectedSplat projected;
    projected.center = {ndc.x(), ndc.y(), ndc.z(), -eye_space.z()};
    projected.axes = {axis_a.x(), axis_a.y(), axis_b.x(), axis_b.y()};
    projected.conic = {c / det, -b / det, a / det, 0.0f};
    projected.color = {srgb_to_linear(rgb.x()), srgb_to_linear(rgb.y()), srgb_to_linear(rgb.z()), opacity};
    return projected;
}

double covered_pixels(const ProjectedSplat& splat, const Eigen::Vector2f& size) {
    const Eigen::Vector2f pixel = (splat.center.head<2>() * 0.5f + Eigen::Vector2f::Constant(0.5f)).cwiseProduct(size);
    const Eigen::Vector2f extent(std::hypot(splat.axes.x(), splat.axes.z()), std::hypot(splat.axes.y(), splat.axes.w()));
    const Eigen::Vector2f low = (pixel - extent).cwiseMax(0.0f), high = (pixel + extent).cwiseMin(size);
    const Eigen::Vector2f span = (high - low).cwiseMax(0.0f);
    return static_cast<double>(span.x()) * static_cast<double>(span.y());
}

}  // namespace splat_render
