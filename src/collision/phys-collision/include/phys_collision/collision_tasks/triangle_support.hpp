#pragma once

// The support mapping of a triangle: the vertex with the largest projection,
// ties to a before b before c; a NaN projection never wins, and c is taken
// when all three are NaN. Plain and height-field triangles map alike.

#include "phys_collision/collision_tasks/minkowski_support.hpp"

namespace phys_collision::collision_tasks {

template <>
struct MinkowskiSupportWide<TriangleWide> {
    static lanes::Vec3x4 support_point_local(const TriangleWide& t, const lanes::Vec3x4& d) {
        const lanes::F32x4 pa = lanes::dot(t.a, d), pb = lanes::dot(t.b, d), pc = lanes::dot(t.c, d);
        const lanes::F32x4 m = lanes::max(pa, lanes::max(pb, pc));
        return lanes::select(pa == m, t.a, lanes::select(pb == m, t.b, t.c));
    }
};

template <>
struct MinkowskiSupportWide<HFieldTriangleWide> : MinkowskiSupportWide<TriangleWide> {};

}  // namespace phys_collision::collision_tasks
