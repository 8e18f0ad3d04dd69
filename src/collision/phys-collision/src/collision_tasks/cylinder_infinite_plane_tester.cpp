#include "phys_collision/collision_tasks/cylinder_infinite_plane_tester.hpp"

#include "phys_collision/collision_tasks/plane_normal.hpp"

#include <limits>

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Mask4;
using lanes::Vec3x4;

namespace {

/// cos 45°: a cap whose axis is at least this aligned with the normal stands on its rim.
constexpr float kStandingCosine = 0.70710677f;
/// Squared sine of the tilt below which the cap counts as upright and has no lowest rim direction.
constexpr float kUprightSquaredSine = 1e-6f;

}  // namespace

void ShapeWideTester<CylinderWide, InfinitePlaneWide>::test(const CylinderWide& a, const InfinitePlaneWide&,
                                                            const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const F32x4 zero;
    const F32x4 lowest = F32x4::splat(std::numeric_limits<float>::lowest());
    const F32x4& margin = pair.margin;
    lanes::Mat3x4 plane = pair.rotation_b.to_matrix();
    plane.c1 = plane_normal(pair.rotation_b);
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
    const Mask4 upright = k_squared <= F32x4::splat(kUprightSquaredSine);

    // Rim directions of a standing cap: the lowest one (any one when upright) and a quarter turn from it.
    const Vec3x4 across = lanes::normalize_or(Vec3x4{F32x4::splat(1.0f), zero, zero} - axis * axis.x,
                                              Vec3x4{zero, zero, F32x4::splat(1.0f)});
    const Vec3x4 u = lanes::select(upright, across, down);
    const Vec3x4 w = lanes::cross(axis, u);
    const Mask4 standing = lanes::abs(axis.y) >= F32x4::splat(kStandingCosine);
    // The cap nearer the plane: the top one (slot 0) when the axis points down.
    const Mask4 top_lower = axis.y < zero;
    const Vec3x4 low_cap = centre + axis * (lanes::select(top_lower, F32x4::splat(1.0f), F32x4::splat(-1.0f)) *
                                            a.half_height);
    const Vec3x4 rim_low = low_cap + u * a.radius;
    const Vec3x4 rim_high = low_cap - u * a.radius;

    out.normal = plane.c1;
    const auto write = [&](std::size_t slot, const Vec3x4& point, Mask4 present) {
        const F32x4 depth = lanes::select(present, -point.y, lowest);
        out.write_slot(slot, plane * (point - centre), depth, lanes::U32x4::splat(static_cast<std::uint32_t>(slot)),
                       present & (-margin <= depth));
    };
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const F32x4 sign = F32x4::splat(slot == 0 ? 1.0f : -1.0f);
        const Vec3x4 cap_lowest = centre + axis * (sign * a.half_height) + down * a.radius;
        const Mask4 own_cap_lower = slot == 0 ? top_lower : and_not(Mask4::splat(true), top_lower);
        const Vec3x4 standing_point = lanes::select(own_cap_lower, rim_low, rim_high);
        write(slot, lanes::select(standing, standing_point, cap_lowest), Mask4::splat(true));
    }
    write(2, low_cap + w * a.radius, standing);
    write(3, low_cap - w * a.radius, standing);
}

}  // namespace phys_collision::collision_tasks
