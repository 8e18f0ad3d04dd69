#pragma once

// Capsule against cylinder, in the cylinder's frame: a bracketed search along
// the capsule axis finds the offset from the solid cylinder to the nearest
// axis point, which gives the normal and depth (through a cap or between the
// axes when the axis enters the cylinder); contacts lie on the side line
// facing the normal, or on the capsule axis projected onto a facing cap and
// clipped to its disc. Reported at depth exactly minus the margin too.

#include "phys_collision/collision_tasks/manifold_wide.hpp"
#include "phys_collision/collision_tasks/pair_wide.hpp"
#include "phys_collision/collision_tasks/shape_wide.hpp"
#include "phys_collision/collision_tasks/tester.hpp"

namespace phys_collision::collision_tasks {

template <>
struct ShapeWideTester<CapsuleWide, CylinderWide> {
    static void test(const CapsuleWide& a, const CylinderWide& b, const PairWideView& pair,
                     Convex4ContactManifoldWide& out);
};

namespace capsule_cylinder_tester {

/// From the cylinder's nearest point to the nearest point of the segment
/// `centre` + t·`axis`, |t| ≤ the capsule's half height; zero when the
/// segment enters the cylinder. Lanes in `done` take no search steps.
lanes::Vec3x4 get_closest_offset_between_line_segment_and_cylinder(const lanes::Vec3x4& centre,
                                                                    const lanes::Vec3x4& axis,
                                                                    const CapsuleWide& capsule,
                                                                    const CylinderWide& cylinder, lanes::Mask4 done);

}  // namespace capsule_cylinder_tester

}  // namespace phys_collision::collision_tasks
