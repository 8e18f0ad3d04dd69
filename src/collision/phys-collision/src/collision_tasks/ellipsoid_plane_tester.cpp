/*
 * Computes the one contact between an ellipsoid and an infinite plane in closed form: the
 * ellipsoid's lowest point along the plane normal, and how far it reaches past the plane.
 */
#include "phys_collision/collision_tasks/ellipsoid_plane_tester.hpp"

#include "phys_collision/collision_tasks/plane_normal.hpp"

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Vec3x4;

void ShapeWideTester<EllipsoidWide, InfinitePlaneWide>::test(const EllipsoidWide& a, const InfinitePlaneWide&,
                                                             const PairWideView& pair,
                                                             Convex4ContactManifoldWide& out) {
    const Vec3x4 normal = plane_normal(pair.rotation_b);
    const lanes::Mat3x4 rotation = pair.rotation_a.to_matrix();
    const Vec3x4& axes = a.semi_axes;
    const Vec3x4 local_normal = rotation.transpose_mul(normal);
    const Vec3x4 k{axes.x * local_normal.x, axes.y * local_normal.y, axes.z * local_normal.z};
    // The ellipsoid's extent along the normal.
    const F32x4 extent = lanes::length(k);
    // Held at 2^-23 so that a degenerate ellipsoid gives a finite point.
    const F32x4 divisor = lanes::max(extent, F32x4::splat(1.1920929e-7f));
    // With all semi-axes 2 and local normal +y, k is (0, 2, 0), the extent 2 and the point (0, -2,
    // 0).
    const Vec3x4 support = -Vec3x4{axes.x * k.x, axes.y * k.y, axes.z * k.z} * (F32x4::splat(1.0f) / divisor);
    // Height of the ellipsoid's centre above the plane: extent 2 at height 1.5 gives depth 0.5.
    const F32x4 height = lanes::dot(normal, -pair.offset);
    const F32x4 depth = extent - height;
    out.normal = normal;
    // The point stays relative to A's centre; a gap equal to the margin is not flagged.
    out.write_slot(0, rotation * support, depth, lanes::U32x4(), -pair.margin < depth);
}

}  // namespace phys_collision::collision_tasks
