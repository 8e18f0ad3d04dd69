#include "phys_collision/collision_tasks/cylinder_infinite_plane_tester.hpp"

#include <limits>

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Mask4;
using lanes::Vec3x4;

void ShapeWideTester<CylinderWide, InfinitePlaneWide>::test(const CylinderWide& a, const InfinitePlaneWide&,
                                                            const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const F32x4 zero;
    const F32x4& margin = pair.margin;
    const lanes::Mat3x4 plane = pair.rotation_b.to_matrix();
    // Axis and centre in the plane's frame, where a point's height is its y.
    const Vec3x4 axis = plane.transpose_mul(pair.rotation_a.axis_y());
    const Vec3x4 centre = plane.transpose_mul(-pair.offset);
    // The direction in the cap plane that points most against the plane normal.
    const Vec3x4 k{axis.x * axis.y, -(axis.x * axis.x + axis.z * axis.z), axis.y * axis.z};
    const F32x4 k_squared = lanes::length_squared(k);
    const F32x4 k_length = lanes::sqrt(k_squared);
    const F32x4 inverse = F32x4::splat(1.0f) / k_length;
    const Mask4 tilted =
        (k_length > zero) & (lanes::abs(inverse) < F32x4::splat(std::numeric_limits<float>::infinity()));
    const Vec3x4 down = lanes::select(tilted, k * inverse, Vec3x4{});
    const Mask4 upright = k_squared <= F32x4::splat(1e-6f);

    out.normal = plane.c1;
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const F32x4 sign = F32x4::splat(slot == 0 ? 1.0f : -1.0f);
        const Vec3x4 cap_centre = centre + axis * (sign * a.half_height);
        const F32x4 h0 = cap_centre.y;
        const Vec3x4 e1 = cap_centre + down * a.radius;
        const Vec3x4 e2 = cap_centre - down * a.radius;
        const F32x4 h1 = h0 + a.radius * down.y;
        const F32x4 h2 = h0 - a.radius * down.y;

        const Mask4 take_centre = upright & (h0 <= margin);
        const Mask4 take_e1 = and_not((h1 <= margin) & (h1 <= h2), take_centre);
        const Mask4 take_e2 = and_not((h2 <= margin) & (h2 < h1), take_centre | take_e1);
        const Mask4 touching = take_centre | take_e1 | take_e2;

        const Vec3x4 point =
            lanes::select(take_centre, cap_centre, lanes::select(take_e1, e1, lanes::select(take_e2, e2, Vec3x4{})));
        const F32x4 height = lanes::select(take_centre, h0, lanes::select(take_e1, h1, h2));
        const F32x4 depth = lanes::select(touching, -height, F32x4::splat(std::numeric_limits<float>::lowest()));
        out.write_slot(slot, plane * (point - centre), depth, lanes::U32x4::splat(static_cast<std::uint32_t>(slot)),
                       -margin <= depth);
    }
}

}  // namespace phys_collision::collision_tasks
