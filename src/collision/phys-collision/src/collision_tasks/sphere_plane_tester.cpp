#include "phys_collision/collision_tasks/sphere_plane_tester.hpp"

#include "phys_collision/collision_tasks/plane_normal.hpp"

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Vec3x4;

void ShapeWideTester<SphereWide, InfinitePlaneWide>::test(const SphereWide& a, const InfinitePlaneWide&,
                                                          const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const Vec3x4 normal = plane_normal(pair.rotation_b);
    // Signed height of the centre; below the plane the depth exceeds the radius.
    const F32x4 height = lanes::dot(normal, -pair.offset);
    const F32x4 depth = a.radius - height;
    out.normal = normal;
    out.write_slot(0, normal * -a.radius, depth, lanes::U32x4(), -pair.margin < depth);
}

}  // namespace phys_collision::collision_tasks
