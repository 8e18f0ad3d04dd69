#include "phys_collision/collision_tasks/capsule_cuboid_tester.hpp"

#include "phys_collision/collision_tasks/segment_rules.hpp"

#include <array>
#include <limits>

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Mask4;
using lanes::U32x4;
using lanes::Vec3x4;

namespace {

constexpr float LARGEST = std::numeric_limits<float>::max();

F32x4 component(const Vec3x4& v, std::size_t k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

Vec3x4 unit(std::size_t k) {
    const F32x4 one = F32x4::splat(1.0f);
    return k == 0 ? Vec3x4{one, F32x4(), F32x4()} : (k == 1 ? Vec3x4{F32x4(), one, F32x4()} : Vec3x4{F32x4(), F32x4(), one});
}

struct Candidate {
    Vec3x4 normal;
    F32x4 depth;
    F32x4 ta;
};

/// The box edge parallel to axis k through the corner signs `corner`.
Candidate edge_candidate(std::size_t k, const Vec3x4& p, const Vec3x4& d, const Vec3x4& h, const Vec3x4& corner,
                         F32x4 hl) {
    const F32x4 zero;
    const F32x4 tiny = F32x4::splat(1e-10f);
    const Vec3x4 centre{k == 0 ? zero : corner.x, k == 1 ? zero : corner.y, k == 2 ? zero : corner.z};
    const Vec3x4 e = unit(k);
    const F32x4 hk = component(h, k);
    const SegmentPairClosest s = closest_points_of_segments(d, e, hl, hk, centre - p);
    const Vec3x4 pa = p + d * s.ta;
    const Vec3x4 pb = centre + e * s.tb;
    Vec3x4 n = pa - pb;
    // The axis meets the edge: their common normal; the axis along the edge too: a fixed one.
    const Vec3x4 across = lanes::cross(e, d);
    const F32x4 off_edge = length_squared(d) - component(d, k) * component(d, k);
    const Vec3x4 fixed = unit(k == 0 ? 1 : (k == 1 ? 2 : 0));
    n = lanes::select(lanes::length_squared(n) < tiny, lanes::select(off_edge < tiny, fixed, across), n);
    n = n * (F32x4::splat(1.0f) / lanes::length(n));
    n = lanes::select(lanes::dot(p, n) < zero, -n, n);
    const F32x4 depth = h.x * lanes::abs(n.x) + h.y * lanes::abs(n.y) + h.z * lanes::abs(n.z) - lanes::dot(n, pa);
    return {n, depth, s.ta};
}

struct Slab {
    F32x4 lower, upper;
};

/// The axis parameters where P' + t·D' lies within ±e on axis j.
Slab slab(F32x4 p, F32x4 d, F32x4 e) {
    const F32x4 huge = F32x4::splat(LARGEST);
    const Mask4 parallel = lanes::abs(d) < F32x4::splat(1e-15f);
    const Mask4 within = lanes::abs(p) <= e;
    const F32x4 t1 = (-e - p) / d;
    const F32x4 t2 = (e - p) / d;
    return {lanes::select(parallel, lanes::select(within, -huge, huge), lanes::min(t1, t2)),
            lanes::select(parallel, lanes::select(within, huge, -huge), lanes::max(t1, t2))};
}

}  // namespace

void ShapeWideTester<CapsuleWide, CuboidWide>::test(const CapsuleWide& a, const CuboidWide& b,
                                                    const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const F32x4 zero;
    const F32x4 one = F32x4::splat(1.0f);
    const F32x4& hl = a.half_height;
    const F32x4& r = a.radius;
    const Vec3x4& h = b.half_extents;
    const lanes::Mat3x4 rotation_b = pair.rotation_b.to_matrix();
    const Vec3x4 aw = pair.rotation_a.axis_y();
    const Vec3x4 d = rotation_b.transpose_mul(aw);
    const Vec3x4 p = -rotation_b.transpose_mul(pair.offset);

    // The three edges nearest the capsule, edges before faces and x before y before z on ties.
    const F32x4 wc = lanes::clamp(lanes::dot(p, d), -hl, hl);
    const Vec3x4 q = p - d * wc;
    const Vec3x4 corner{lanes::select(q.x < zero, -h.x, h.x), lanes::select(q.y < zero, -h.y, h.y),
                        lanes::select(q.z < zero, -h.z, h.z)};
    Candidate best = edge_candidate(0, p, d, h, corner, hl);
    for (std::size_t k = 1; k < 3; ++k) {
        const Candidate edge = edge_candidate(k, p, d, h, corner, hl);
        const Mask4 less = edge.depth < best.depth;
        best = {lanes::select(less, edge.normal, best.normal), lanes::select(less, edge.depth, best.depth),
                lanes::select(less, edge.ta, best.ta)};
    }
    const Vec3x4 face_sign{lanes::select(p.x > zero, one, -one), lanes::select(p.y > zero, one, -one),
                           lanes::select(p.z > zero, one, -one)};
    Vec3x4 normal = best.normal;
    F32x4 depth = best.depth;
    for (std::size_t k = 0; k < 3; ++k) {
        const F32x4 face_depth = hl * lanes::abs(component(d, k)) + component(h, k) - lanes::abs(component(p, k));
        const Mask4 less = face_depth < depth;
        normal = lanes::select(less, unit(k) * component(face_sign, k), normal);
        depth = lanes::select(less, face_depth, depth);
    }

    // The reference face: the one the normal points through most squarely.
    // Taking its side from the capsule centre instead fails when the centre
    // lies on (or near) a mid plane: the face chosen can then be nearly
    // perpendicular to the normal, and the projection onto its plane blows
    // the depths up without bound.
    const Vec3x4 sign{lanes::select(normal.x > zero, one, -one), lanes::select(normal.y > zero, one, -one),
                      lanes::select(normal.z > zero, one, -one)};
    const Vec3x4 al{lanes::abs(normal.x), lanes::abs(normal.y), lanes::abs(normal.z)};
    const Mask4 face_x = al.x > lanes::max(al.y, al.z);
    const Mask4 face_y = and_not(al.y > al.z, face_x);
    const auto pick = [&](const Vec3x4& v) { return lanes::select(face_x, v.x, lanes::select(face_y, v.y, v.z)); };
    const F32x4 cf = lanes::max(pick(al), F32x4::splat(1e-15f));
    const F32x4 g = pick(sign);
    const F32x4 distance = (g * pick(p) - pick(h)) / cf;
    const F32x4 rate = g * pick(d) / cf;
    const Vec3x4 projected_p = p - normal * distance;
    const Vec3x4 projected_d = d - normal * rate;

    // Clip to the face, widened by a small fraction of the smaller shape.
    const F32x4 eps = F32x4::splat(0.001f) * lanes::min(lanes::max(hl, r), lanes::max(lanes::max(h.x, h.y), h.z));
    const Slab sx = slab(projected_p.x, projected_d.x, h.x + eps);
    const Slab sy = slab(projected_p.y, projected_d.y, h.y + eps);
    const Slab sz = slab(projected_p.z, projected_d.z, h.z + eps);
    // In-face axes in clipping order: x face z then y, y face z then x, z face y then x.
    const Slab first{lanes::select(face_x | face_y, sz.lower, sy.lower), lanes::select(face_x | face_y, sz.upper, sy.upper)};
    const Slab second{lanes::select(face_x, sy.lower, sx.lower), lanes::select(face_x, sy.upper, sx.upper)};
    const F32x4 entry = lanes::max(first.lower, second.lower);
    const F32x4 exit = lanes::min(first.upper, second.upper);
    const Mask4 hit = entry <= exit;
    const F32x4 t0 = lanes::select(hit, lanes::min(lanes::clamp(entry, -hl, hl), best.ta), best.ta);
    const F32x4 t1 = lanes::select(hit, lanes::max(lanes::clamp(exit, -hl, hl), best.ta), best.ta);
    const F32x4 depth0 = r - (distance + rate * t0);
    const F32x4 depth1 = r - (distance + rate * t1);

    const Vec3x4 world_normal = rotation_b * normal;
    const F32x4 least = -pair.margin;
    out.normal = world_normal;
    out.write_slot(0, aw * t0 - world_normal * r, depth0, U32x4::splat(0), depth0 >= least);
    out.write_slot(1, aw * t1 - world_normal * r, depth1, U32x4::splat(1),
                   (depth1 >= least) & (t1 - t0 > hl * F32x4::splat(1.1920929e-7f)));
}

}  // namespace phys_collision::collision_tasks
