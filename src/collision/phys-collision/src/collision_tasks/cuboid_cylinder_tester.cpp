/*
 * Collides four cuboid and cylinder pairs at a time in the cylinder's frame, whose axis is y. The
 * shallowest of several depth searches gives the normal, which then sends each touching lane one
 * of two ways. On a cap, the cuboid's face is projected onto the cap plane, clipped by the disc
 * and reduced to at most four contacts. On the side, the line through the witness along the axis
 * is cut to the face, for at most two. The cap part must run first, since the side part overwrites
 * only its own lanes, and the last loop takes both to world axes.
 */
#include "phys_collision/collision_tasks/cuboid_cylinder_tester.hpp"

#include "phys_collision/collision_tasks/common.hpp"
#include "phys_collision/collision_tasks/cuboid_cuboid_tester_helper.hpp"
#include "phys_collision/collision_tasks/tootbird.hpp"

#include "vorrik_utils/error.hpp"

#include <cstdint>
#include <limits>

namespace phys_collision::collision_tasks {

using cuboid_cuboid_tester_helper::structure::Candidates;
using cuboid_cuboid_tester_helper::structure::CuboidFaceInitConfig;
using cuboid_cuboid_tester_helper::structure::DepthPlane;
using lanes::F32x4;
using lanes::Mask4;
using lanes::Mat3x4;
using lanes::Quat3x4;
using lanes::U32x4;
using lanes::Vec3x4;

namespace {

constexpr float LARGEST = std::numeric_limits<float>::max();
// Face axis k: tangents (k + 1) mod 3 and (k + 2) mod 3, so tangent X × tangent Y is the face axis.
constexpr CuboidFaceInitConfig FACE_TABLE{{1, 2, 2, 0, 0, 1}};

Quat3x4 normalized_or_identity(const Quat3x4& q) {
    const F32x4 squared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const F32x4 inverse = F32x4::splat(1.0f) / lanes::sqrt(squared);
    // A zero quaternion has an infinite inverse length and becomes the identity, while (0, 0, 0,
    // 2) is scaled by 0.5 to (0, 0, 0, 1).
    const Mask4 usable = (squared > F32x4()) & (lanes::abs(inverse) < F32x4::splat(std::numeric_limits<float>::infinity()));
    const Quat3x4 identity = Quat3x4::identity();
    return {lanes::select(usable, q.x * inverse, identity.x), lanes::select(usable, q.y * inverse, identity.y),
            lanes::select(usable, q.z * inverse, identity.z), lanes::select(usable, q.w * inverse, identity.w)};
}

/// The 2-D cross product in the cap plane.
F32x4 cross2(F32x4 px, F32x4 pz, F32x4 dx, F32x4 dz) { return px * dz - pz * dx; }

}  // namespace

void ShapeWideTester<CuboidWide, CylinderWide>::test(const CuboidWide& a, const CylinderWide& b,
                                                     const PairWideView& pair, Convex4ContactManifoldWide& out) {
    if (pair.pair_count > std::numeric_limits<std::uint32_t>::max()) vorrik_utils::panic("pair_count must in range");
    const F32x4 zero;
    const F32x4 one = F32x4::splat(1.0f);
    const Vec3x4& h = a.half_extents;
    const F32x4& hh = b.half_height;
    const F32x4& radius = b.radius;
    const F32x4 threshold = -pair.margin;

    // Everything below is in the cylinder's frame.
    const Quat3x4 relative = normalized_or_identity(pair.rotation_b.conjugate() * pair.rotation_a);
    const Mat3x4 r = relative.to_matrix();
    const Vec3x4 c = -pair.rotation_b.conjugate().rotate(pair.offset);
    const F32x4 distance = lanes::length(c);
    const Vec3x4 start =
        lanes::select(distance > F32x4::splat(1e-10f), c * (one / distance), Vec3x4{zero, one, zero});
    const F32x4 scale = lanes::min(lanes::max(lanes::max(h.x, h.y), h.z), lanes::max(hh, radius));

    const Mask4 inactive = ~Mask4::first_lanes(pair.pair_count);
    tootbird::MinimumDepthConfig config;
    config.inactive_lanes = inactive;
    config.minimum_depth_threshold = threshold;
    config.convergence_threshold = F32x4::splat(common::kSearchConvergence) * scale;
    const tootbird::RelativePose<Quat3x4> pose{c, relative};
    // Restarted from the cap facing the cuboid and from the cuboid's faces:
    // the search from the centres can settle where a face overlaps less.
    tootbird::MinimumDepthResult found = tootbird::shallower(
        tootbird::find_minimum_depth(b, a, pose, start, config),
        tootbird::find_minimum_depth(b, a, pose, tootbird::facing({zero, one, zero}, c), config));
    // All five searches share one pose and config and differ only in their starting direction, so
    // their depths can be compared directly.
    for (const Vec3x4* face : {&r.c0, &r.c1, &r.c2}) {
        found = tootbird::shallower(found, tootbird::find_minimum_depth(b, a, pose, tootbird::facing(*face, c), config));
    }
    const Vec3x4& n = found.normal;
    const Vec3x4& w = found.witness_on_a;
    const Mask4 contact = ~(inactive | (found.depth < threshold));
    if (contact.none()) {
        out.clear_flags();
        return;
    }

    // The cuboid's reference face, turned to face the cylinder.
    const auto axis = cuboid_cuboid_tester_helper::structure::choose_face_axis(r, n);
    const auto tangents = FACE_TABLE.get_x_y_tangent(r, axis.x, axis.y);
    const auto spans = FACE_TABLE.get_half_span_xyz(h, axis.x, axis.y);
    const Vec3x4 u = lanes::select(axis.x, r.c0, lanes::select(axis.y, r.c1, r.c2));
    const Mask4 flip = lanes::dot(u, n) > zero;
    const Vec3x4 face_normal = lanes::select(flip, -u, u);
    const Vec3x4 t1 = lanes::select(flip, -tangents.x, tangents.x);
    const Vec3x4& t2 = tangents.y;
    const Vec3x4 fc = c + face_normal * spans[2];
    const Vec3x4 along1 = t1 * spans[0];
    const Vec3x4 along2 = t2 * spans[1];
    // Corners 0 and 2 must stay diagonal, as the side part bounds the face from those two alone.
    const std::array<Vec3x4, 4> v{fc + along1 + along2, fc + along1 - along2, fc - along1 - along2,
                                  fc - along1 + along2};
    const F32x4 inverse = one / lanes::dot(n, face_normal);
    // face_normal points against n, so inverse is negative and a point behind the face gets a
    // positive depth. With n = (0, 1, 0), the face at y = 0.9 and a cap point at y = 1, the depth
    // is (-0.1)·(-1) = 0.1.
    const auto depth_of = [&](const Vec3x4& point) { return lanes::dot(face_normal, point - fc) * inverse; };

    const Mask4 cap = common::presents_cap(n.y);
    const Mask4 cap_active = cap & contact;
    const F32x4 cap_y = lanes::select(n.y < zero, -hh, hh);
    if (cap_active.any()) {
        // The face projected along n onto the cap plane.
        std::array<Vec3x4, 4> p;
        // Lanes that present no cap may divide by a tiny n.y here; cap_active keeps them out of
        // the list. With n = (0.6, 0.8, 0), a corner at y = 1.4 and cap_y = 1, the step is 0.5 and
        // x moves by -0.3.
        for (std::size_t i = 0; i < 4; ++i) p[i] = v[i] - n * ((v[i].y - cap_y) / n.y);
        Candidates<12> list;
        // Edge e runs from `from[e]` to `to[e]`.
        const std::array<std::size_t, 4> from{2, 3, 1, 0};
        // The edges form one loop through corners 2, 1, 0, 3, so each end vertex is the start of
        // another edge and only ends need adding.
        const std::array<std::size_t, 4> to{1, 2, 0, 3};
        for (std::size_t e = 0; e < 4; ++e) {
            const Vec3x4& s = p[from[e]];
            const F32x4 dx = p[to[e]].x - s.x;
            const F32x4 dz = p[to[e]].z - s.z;
            const F32x4 qa = lanes::max(dx * dx + dz * dz, F32x4::splat(2e-38f));
            const F32x4 qb = s.x * dx + s.z * dz;
            const F32x4 qc = s.x * s.x + s.z * s.z - radius * radius;
            // The crossings solve qa·t² + 2·qb·t + qc = 0, which is why no factor 4 appears. For s
            // = (-2, 0), d = (4, 0) and radius 1, qa is 16, qb -8 and qc 3, so disc is 16 and the
            // edge is inside from t = 0.25 to 0.75.
            const F32x4 disc = qb * qb - qa * qc;
            const F32x4 root = lanes::sqrt(lanes::max(disc, zero));
            const F32x4 enter = (-qb - root) / qa;
            const F32x4 t_in = lanes::clamp(enter, zero, one);
            const F32x4 t_out = lanes::clamp((-qb + root) / qa, zero, one);
            const Mask4 meets = disc >= zero;
            // A start vertex inside the disc has t_in = 0 and is left to the edge that ends there.
            // An edge that just grazes the disc has t_in = t_out and gives one point, not two.
            list.add({s.x + dx * t_in, s.z + dz * t_in, zero, U32x4::splat(static_cast<std::uint32_t>(e))},
                     cap_active & meets & (t_in > zero) & (t_in < t_out), pair.pair_count);
            // The exit, or the end vertex when it lies inside the disc; an edge
            // whose crossings both lie beyond its end stays outside the disc
            // and adds nothing.
            list.add({s.x + dx * t_out, s.z + dz * t_out, zero, U32x4::splat(static_cast<std::uint32_t>(e + 4))},
                     cap_active & meets & (t_out > zero) & (enter <= one), pair.pair_count);
        }
        const auto interior = common::generate_interior_points(b, n, w);
        const F32x4 dx0 = p[1].x - p[2].x, dz0 = p[1].z - p[2].z;
        const F32x4 dx1 = p[2].x - p[3].x, dz1 = p[2].z - p[3].z;
        // The product with (dx0, dz0) is constant along lines parallel to that edge, so a value
        // between those at corners 2 and 3 lies between two opposite edges. Taking min and max
        // makes the test hold for either winding.
        const F32x4 lo0a = cross2(p[2].x, p[2].z, dx0, dz0), lo0b = cross2(p[3].x, p[3].z, dx0, dz0);
        const F32x4 lo1a = cross2(p[2].x, p[2].z, dx1, dz1), lo1b = cross2(p[0].x, p[0].z, dx1, dz1);
        for (std::size_t i = 0; i < 4; ++i) {
            const common::CapPoint& q = interior[i];
            const F32x4 k0 = cross2(q.x, q.z, dx0, dz0);
            const F32x4 k1 = cross2(q.x, q.z, dx1, dz1);
            const Mask4 inside = (k0 >= lanes::min(lo0a, lo0b)) & (k0 <= lanes::max(lo0a, lo0b)) &
                                 (k1 >= lanes::min(lo1a, lo1b)) & (k1 <= lanes::max(lo1a, lo1b));
            // These are the only candidates when the disc lies wholly within the face and no edge
            // meets it. Ids 8 to 11 follow the edges' 0 to 7, and together they can just fill the
            // list's twelve places.
            list.add({q.x, q.z, zero, U32x4::splat(static_cast<std::uint32_t>(8 + i))}, cap_active & inside,
                     pair.pair_count);
        }
        const Vec3x4 x_axis{one, zero, zero};
        const Vec3x4 z_axis{zero, zero, one};
        // List coordinates are x and z on the cap plane, so cap_y is taken off the face centre
        // here and put back in the offsets below.
        const DepthPlane plane{face_normal, fc - Vec3x4{zero, cap_y, zero}, x_axis, z_axis};
        const auto [bound, counts] = list.calculate_depths_and_get_max_count(plane, n, pair.pair_count, threshold);
        list.reduce_by_make_max_area(threshold, scale, out.flags, bound, counts);
        for (std::size_t k = 0; k < 4; ++k) {
            const auto& e = list.entries[k];
            out.offsets[k] = Vec3x4{e.x, cap_y, e.y};
            out.depths[k] = e.depth;
            out.feature_ids[k] = e.feature_id;
        }
    } else {
        // The side part sets flags only for its own lanes, so with no cap lane the others must be
        // cleared here.
        out.clear_flags();
    }

    const Mask4 side = and_not(contact, cap);
    if (side.any()) {
        const Vec3x4 s1 = lanes::cross(t1, n);
        const Vec3x4 s2 = lanes::cross(t2, n);
        const auto height = [&](const Vec3x4& s, const Vec3x4& vertex) {
            // Gives the y at which the line through w along the axis meets the plane of normal s
            // through vertex.
            return vertex.y + (s.x * (vertex.x - w.x) + s.z * (vertex.z - w.z)) / s.y;
        };
        const F32x4 huge = F32x4::splat(LARGEST);
        const auto range = [&](const Vec3x4& s) {
            const F32x4 g2 = height(s, v[2]);
            const F32x4 g0 = height(s, v[0]);
            const F32x4 tilt = s.y * s.y / lanes::length_squared(s);
            const F32x4 blend = lanes::clamp((F32x4::splat(common::kFlatCapEnd) - tilt) * F32x4::splat(common::kFlatCapSlope), zero, one);
            const Mask4 level = s.y == zero;
            // blend moves the cut heights towards the whole cylinder: blend 0.5, hh 1 and cuts at
            // -0.4 and 0.8 give -0.7 to 0.9. When s.y is zero, height divides by zero, so the
            // result is replaced by a range that bounds nothing.
            const F32x4 low = lanes::min(g2, g0) * (one - blend) - hh * blend;
            const F32x4 high = lanes::max(g2, g0) * (one - blend) + hh * blend;
            return std::pair{lanes::select(level, -huge, low), lanes::select(level, huge, high)};
        };
        const auto [low1, high1] = range(s1);
        const auto [low2, high2] = range(s2);
        const F32x4 bottom = lanes::min(lanes::max(-hh, lanes::max(low1, low2)), hh);
        const F32x4 top = lanes::min(lanes::max(-hh, lanes::min(high1, high2)), hh);
        const Vec3x4 lower{w.x, bottom, w.z};
        const Vec3x4 upper{w.x, top, w.z};
        const F32x4 depth0 = depth_of(lower);
        const F32x4 depth1 = depth_of(upper);
        out.offsets[0] = lanes::select(side, lower, out.offsets[0]);
        out.offsets[1] = lanes::select(side, upper, out.offsets[1]);
        out.depths[0] = lanes::select(side, depth0, out.depths[0]);
        out.depths[1] = lanes::select(side, depth1, out.depths[1]);
        out.feature_ids[0] = lanes::select(side, U32x4::splat(0), out.feature_ids[0]);
        out.feature_ids[1] = lanes::select(side, U32x4::splat(1), out.feature_ids[1]);
        out.flags[0] = lanes::select(side, depth0 >= threshold, out.flags[0]);
        // The first contact stands even when the cut shrinks to a point or the two ranges miss
        // each other. The second needs bottom below top, or it would repeat the first.
        out.flags[1] = lanes::select(side, (bottom < top) & (depth1 >= threshold), out.flags[1]);
        out.flags[2] = and_not(out.flags[2], side);
        out.flags[3] = and_not(out.flags[3], side);
    }

    // Cylinder-frame points to offsets on the cuboid's face plane, world axes.
    const Mat3x4 rotation_b = pair.rotation_b.to_matrix();
    const Vec3x4 normal = rotation_b * n;
    out.normal = normal;
    for (std::size_t k = 0; k < 4; ++k) {
        out.offsets[k] = rotation_b * out.offsets[k] + pair.offset - normal * out.depths[k];
    }
}

}  // namespace phys_collision::collision_tasks
