/*
 * Computes the single contact between a sphere and a cylinder whose axis is local Y, four pairs at
 * a time. Each lane evaluates both the outside case, from the closest point of the solid, and the
 * inside case, from the nearest face, and masks then choose between them.
 */
#include "phys_collision/collision_tasks/sphere_cylinder_tester.hpp"

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Mask4;
using lanes::Vec3x4;

void ShapeWideTester<SphereWide, CylinderWide>::test(const SphereWide& a, const CylinderWide& b,
                                                     const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const F32x4 zero;
    const F32x4 one = F32x4::splat(1.0f);
    const lanes::Mat3x4 rotation = pair.rotation_b.to_matrix();
    const F32x4& r = a.radius;
    const F32x4& h = b.half_height;
    const F32x4& rho = b.radius;

    // The sphere's centre in the cylinder's frame.
    const Vec3x4 s = rotation.transpose_mul(-pair.offset);
    const F32x4 rho_s = lanes::sqrt(s.x * s.x + s.z * s.z);
    const Mask4 beyond_side = rho < rho_s;
    // Infinite or NaN for a centre on the axis, but used only in lanes where the centre lies
    // beyond the side.
    const F32x4 radial = rho / rho_s;
    const Vec3x4 closest{lanes::select(beyond_side, s.x * radial, s.x), lanes::clamp(s.y, -h, h),
                         lanes::select(beyond_side, s.z * radial, s.z)};
    const Vec3x4 e = closest - s;
    const F32x4 distance = lanes::length(e);

    const F32x4 cap_distance = h - lanes::abs(s.y);
    const F32x4 side_distance = rho - rho_s;
    // With half height 1, radius 0.5 and centre (0.2, 0.9, 0), the cap is 0.1 away and the side
    // 0.3, so the cap wins. A tie goes to the cap.
    const Mask4 cap = cap_distance <= side_distance;
    const Vec3x4 cap_normal{zero, lanes::select(s.y > zero, one, -one), zero};
    // Near the axis the radial direction is undefined or unstable, so +X stands in for it.
    const Mask4 on_axis = rho_s <= rho * F32x4::splat(1.0e-5f);
    const Vec3x4 side_normal = lanes::select(on_axis, Vec3x4{one, zero, zero}, Vec3x4{s.x / rho_s, zero, s.z / rho_s});

    // Inside, or within 1e-7 of the surface: out through the nearer face.
    const Mask4 inside = distance < F32x4::splat(1.0e-7f);
    const Vec3x4 inside_normal = lanes::select(cap, cap_normal, side_normal);
    const F32x4 inside_depth = lanes::select(cap, r + cap_distance, r + side_distance);
    const Vec3x4 local = lanes::select(inside, inside_normal, -e * (one / distance));
    const F32x4 depth = lanes::select(inside, inside_depth, r - distance);

    const Vec3x4 normal = rotation * local;
    out.normal = normal;
    // For a sphere of radius 0.3 centred 0.2 above the cap, e is -0.2 along Y and the depth 0.1,
    // so the contact lies 0.3 below the centre, on the sphere.
    out.write_slot(0, rotation * e - normal * depth, depth, lanes::U32x4(), -pair.margin <= depth);
}

}  // namespace phys_collision::collision_tasks
