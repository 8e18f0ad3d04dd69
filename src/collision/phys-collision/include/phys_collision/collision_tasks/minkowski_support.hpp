#pragma once

// Support mappings of the primitive shapes over four lanes: per lane the point
// of the shape, in its local frame, with the largest projection on a local
// direction that need not be unit. The minimum-depth search reaches every
// shape through `support_point_local_masked`; an out-of-line mapping (the
// hull's) provides its own and skips the masked lanes.

#include "phys_collision/collision_tasks/shape_wide.hpp"

#include "lanes/vec3x4.hpp"

namespace phys_collision::shapes {
class ShapeContainer;
}

namespace phys_collision::collision_tasks {

namespace detail {

/// +1 for positive values and +0, −1 for negative values and −0, NaN for NaN.
inline lanes::F32x4 sign_of(lanes::F32x4 d) {
    const lanes::F32x4 one = lanes::F32x4::splat(1.0f);
    const lanes::F32x4 zero;
    const lanes::Mask4 negative = (d < zero) | ((d == zero) & (one / d < zero));
    return lanes::select(lanes::is_nan(d), d, lanes::select(negative, -one, one));
}

}  // namespace detail

template <class Shape>
struct MinkowskiSupportWide;

template <>
struct MinkowskiSupportWide<SphereWide> {
    /// ρ·d/|d|, unguarded: the search asks only for non-zero directions.
    static lanes::Vec3x4 support_point_local(const SphereWide& s, const lanes::Vec3x4& d) {
        return d * (s.radius / lanes::length(d));
    }
};

template <>
struct MinkowskiSupportWide<CapsuleWide> {
    static lanes::Vec3x4 support_point_local(const CapsuleWide& s, const lanes::Vec3x4& d) {
        const lanes::Vec3x4 round = d * (s.radius / lanes::length(d));
        return {round.x, round.y + detail::sign_of(d.y) * s.half_height, round.z};
    }
};

template <>
struct MinkowskiSupportWide<CuboidWide> {
    static lanes::Vec3x4 support_point_local(const CuboidWide& s, const lanes::Vec3x4& d) {
        const lanes::Vec3x4& e = s.half_extents;
        return {detail::sign_of(d.x) * e.x, detail::sign_of(d.y) * e.y, detail::sign_of(d.z) * e.z};
    }
};

template <>
struct MinkowskiSupportWide<CylinderWide> {
    /// A radial part shorter than 1e-8 gives the axis point; d.y = 0 the lower cap.
    static lanes::Vec3x4 support_point_local(const CylinderWide& s, const lanes::Vec3x4& d) {
        const lanes::F32x4 zero;
        const lanes::F32x4 radial = lanes::sqrt(d.x * d.x + d.z * d.z);
        const lanes::Mask4 off_axis = lanes::F32x4::splat(1e-8f) < radial;
        const lanes::F32x4 scale = s.radius / radial;
        return {lanes::select(off_axis, d.x * scale, zero), lanes::select(zero < d.y, s.half_height, -s.half_height),
                lanes::select(off_axis, d.z * scale, zero)};
    }
};

template <>
struct MinkowskiSupportWide<EllipsoidWide> {
    /// A scaled direction shorter than 2⁻²³ (or NaN) gives the point (a, 0, 0).
    static lanes::Vec3x4 support_point_local(const EllipsoidWide& s, const lanes::Vec3x4& d) {
        const lanes::Vec3x4& e = s.semi_axes;
        const lanes::Vec3x4 scaled{e.x * d.x, e.y * d.y, e.z * d.z};
        const lanes::F32x4 m = lanes::length(scaled);
        const lanes::Mask4 usable = m >= lanes::F32x4::splat(1.1920929e-7f);
        const lanes::F32x4 zero;
        return {lanes::select(usable, e.x * scaled.x / m, e.x), lanes::select(usable, e.y * scaled.y / m, zero),
                lanes::select(usable, e.z * scaled.z / m, zero)};
    }
};

/// Primitives compute every lane; the skip mask is for out-of-line mappings.
template <class Shape>
lanes::Vec3x4 support_point_local_masked(const Shape& shape, const lanes::Vec3x4& d,
                                         const shapes::ShapeContainer* container, lanes::Mask4 skip) {
    if constexpr (requires { MinkowskiSupportWide<Shape>::support_point_local_masked(shape, d, container, skip); }) {
        return MinkowskiSupportWide<Shape>::support_point_local_masked(shape, d, container, skip);
    } else {
        return MinkowskiSupportWide<Shape>::support_point_local(shape, d);
    }
}

}  // namespace phys_collision::collision_tasks
