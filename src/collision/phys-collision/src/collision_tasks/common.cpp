/*
 * Supplies four points in a cylinder's cap plane, starting from the rim's axis crossings and
 * moving the one nearest in direction to a given point towards that point.
 */
#include "phys_collision/collision_tasks/common.hpp"

namespace phys_collision::collision_tasks::common {

using lanes::F32x4;
using lanes::Mask4;

std::array<CapPoint, 4> generate_interior_points(const CylinderWide& cylinder, const lanes::Vec3x4& normal,
                                                 const lanes::Vec3x4& point) {
    const F32x4 zero;
    const F32x4 one = F32x4::splat(1.0f);
    const F32x4& r = cylinder.radius;
    // Zero up to |normal.y| = 0.9999 and one from 0.99995, so a nearly upright normal keeps the
    // regular rim points. With radius 1, point (0.6, 0.2) and weight 0.5, the first becomes (0.8,
    // 0.1).
    const F32x4 wt = lanes::clamp((lanes::abs(normal.y) - F32x4::splat(0.9999f)) * F32x4::splat(20000.0f), zero, one);
    const F32x4& a = point.x;
    const F32x4& b = point.z;
    const Mask4 x_side = lanes::abs(b) < lanes::abs(a);
    std::array<CapPoint, 4> rim{CapPoint{r, zero}, CapPoint{-r, zero}, CapPoint{zero, r}, CapPoint{zero, -r}};
    // Exactly one mask holds per lane; equal |a| and |b| count as the z side.
    const std::array<Mask4, 4> replaced{x_side & (a > zero), and_not(x_side, a > zero), and_not(b > zero, x_side),
                                        ~(x_side | (b > zero))};
    for (std::size_t i = 0; i < 4; ++i) {
        const F32x4 keep = one - wt;
        rim[i] = {lanes::select(replaced[i], keep * a + wt * rim[i].x, rim[i].x),
                  lanes::select(replaced[i], keep * b + wt * rim[i].z, rim[i].z)};
    }
    return rim;
}

}  // namespace phys_collision::collision_tasks::common
