/*
 * Computes the contact between a sphere and a triangle, four pairs at a time, for plain and
 * height-field triangles. common() moves the sphere's centre into the triangle's frame and finds
 * the closest feature through classify_point_triangle_feature_wide; each tester then chooses
 * between the front normal and the direction away from that feature. The front side is the one
 * opposite to cross(b - a, c - a), and height grows towards the back.
 */
#include "phys_collision/collision_tasks/sphere_triangle_tester.hpp"

#include "phys_collision/collision_tasks/recovery_contact.hpp"

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Mask4;
using lanes::U32x4;
using lanes::Vec3x4;

namespace sphere_triangle_tester {

namespace {

constexpr float FLOOR = 1e-20f;

// A length or denominator floored at 1e-20; NaN gives the floor too.
F32x4 safe(F32x4 x) { return lanes::max(F32x4::splat(FLOOR), x); }

}  // namespace

// Feature ids are 0 for the face, 1 to 3 for the vertices a, b and c, and 4 to 6 for the edges ab,
// bc and ca. All regions are computed in every lane, so each denominator needs its floor even
// where the region does not hold.
TriangleFeatureWide classify_point_triangle_feature_wide(const Vec3x4& p, const Vec3x4& a, const Vec3x4& b,
                                                         const Vec3x4& c) {
    const Vec3x4 ab = b - a;
    const Vec3x4 ac = c - a;
    const Vec3x4 n = lanes::cross(ab, ac);
    const Vec3x4 pa = p - a;
    const Vec3x4 pb = p - b;
    const Vec3x4 pc = p - c;
    const F32x4 d1 = dot(ab, pa), d2 = dot(ac, pa);
    const F32x4 d3 = dot(ab, pb), d4 = dot(ac, pb);
    const F32x4 d5 = dot(ab, pc), d6 = dot(ac, pc);
    // Each of these is negative when p, seen along n, lies outside the edge opposite that vertex:
    // wa goes with bc, wb with ca and wc with ab.
    const F32x4 wa = dot(lanes::cross(pb, pc), n);
    const F32x4 wb = dot(lanes::cross(pc, pa), n);
    const F32x4 wc = dot(lanes::cross(pa, pb), n);
    const F32x4 zero;

    // Regions from the last to the first, so that the first that holds wins.
    const F32x4 s = dot(a - p, n) / safe(dot(n, n));
    // The default is the projection onto the plane, with feature 0; it survives only where no
    // vertex or edge region takes the lane.
    Vec3x4 closest = p + n * s;
    U32x4 feature;
    const auto take = [&](Mask4 holds, const Vec3x4& point, std::uint32_t id) {
        closest = lanes::select(holds, point, closest);
        feature = lanes::select(holds, U32x4::splat(id), feature);
    };
    take((d2 >= zero) & (d6 < zero) & (wb < zero), a + ac * (d2 / safe(d2 - d6)), 6);
    take((d4 >= d3) & (d5 >= d6) & (wa < zero), b + (c - b) * ((d4 - d3) / safe((d4 - d3) + (d5 - d6))), 5);
    // For a (0,0,0), b (1,0,0), c (0,1,0) and p (0.25,-1,0), d1 is 0.25, d3 is -0.75 and wc is -1,
    // so the closest point is a quarter of the way along ab, with feature 4.
    take((d1 >= zero) & (d3 < zero) & (wc < zero), a + ab * (d1 / safe(d1 - d3)), 4);
    take((d6 >= zero) & (d5 <= d6), c, 3);
    take((d3 >= zero) & (d4 <= d3), b, 2);
    take((d1 < zero) & (d2 < zero), a, 1);
    return {closest, lanes::length_squared(p - closest), feature};
}

}  // namespace sphere_triangle_tester

namespace {

using sphere_triangle_tester::classify_point_triangle_feature_wide;
using sphere_triangle_tester::TriangleFeatureWide;

// Values that both testers need, held in the triangle's frame; distance is the unsigned one to the
// closest feature.
struct Common {
    lanes::Mat3x4 rotation;
    Vec3x4 centre;
    Vec3x4 front;
    F32x4 height;
    TriangleFeatureWide feature;
    F32x4 distance;

    // Leads from the triangle's frame to the pair's, whose origin is the sphere's centre.
    Vec3x4 to_pair(const Vec3x4& x, const Vec3x4& offset) const { return rotation * x + offset; }
    // Shrinks to the zero vector when the centre coincides with the closest point, since the floor
    // only prevents the division by zero.
    Vec3x4 away_from_closest() const {
        return (centre - feature.closest_point) * (F32x4::splat(1.0f) / lanes::max(F32x4::splat(1e-20f), distance));
    }
};

Common common(const TriangleWide& t, const PairWideView& pair) {
    Common k;
    k.rotation = pair.rotation_b.to_matrix();
    k.centre = -k.rotation.transpose_mul(pair.offset);
    const Vec3x4 n = lanes::cross(t.b - t.a, t.c - t.a);
    const Vec3x4 unit = n * (F32x4::splat(1.0f) / lanes::max(F32x4::splat(1e-20f), lanes::length(n)));
    k.front = -unit;
    // Negative in front of the triangle, positive behind it.
    k.height = dot(k.centre - t.a, unit);
    k.feature = classify_point_triangle_feature_wide(k.centre, t.a, t.b, t.c);
    k.distance = lanes::sqrt(k.feature.distance_squared);
    return k;
}

}  // namespace

void ShapeWideTester<SphereWide, TriangleWide>::test(const SphereWide& a, const TriangleWide& b,
                                                     const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const Common k = common(b, pair);
    const F32x4 zero;
    const Mask4 face = k.feature.feature == U32x4();
    const Mask4 on_or_behind = k.height >= zero;
    // The front normal replaces the direction from the closest point where that is too short to
    // normalize, and wherever the centre is level with or behind the plane, where it would push
    // the sphere out of the back.
    const Mask4 use_front = (k.distance <= F32x4::splat(1e-7f)) | face | on_or_behind;
    const Vec3x4 normal = lanes::select(use_front, k.front, k.away_from_closest());
    // Behind the face the depth stays at the radius: a sphere of radius 0.5 centred 0.2 behind
    // gets 0.5, not 0.3.
    const F32x4 depth = lanes::select(face & on_or_behind, a.radius, a.radius - k.distance);
    out.normal = k.rotation * normal;
    out.write_slot(0, k.to_pair(k.feature.closest_point, pair.offset), depth, k.feature.feature,
                   depth >= -pair.margin);
}

// The face case takes the front normal, depth r and a point 2r below the
// centre; every other lane reports the closest feature's own point, so a
// sphere beside a facet never gets a contact point taken from another
// feature.
void ShapeWideTester<SphereWide, HFieldTriangleWide>::test(const SphereWide& a, const HFieldTriangleWide& b,
                                                           const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const Common k = common(b, pair);
    const F32x4 tolerance = F32x4::splat(1e-6f);
    const Vec3x4& m = k.front;
    // Since m opposes the winding normal, these are negative for a centre inside the edges. The
    // tolerance lets a centre on a shared edge still count as inside both neighbours.
    const F32x4 eab = dot(lanes::cross(b.b - b.a, k.centre - b.a), m);
    const F32x4 ebc = dot(lanes::cross(b.c - b.b, k.centre - b.b), m);
    const F32x4 eca = dot(lanes::cross(b.a - b.c, k.centre - b.c), m);
    // Allows the centre to be at most 0.01 in front of the plane, but any distance behind it.
    const Mask4 near = k.height >= F32x4::splat(-0.01f);
    const Mask4 face = (eab <= tolerance) & (ebc <= tolerance) & (eca <= tolerance) & near;

    const Vec3x4 normal = lanes::select(face, m, k.away_from_closest());
    const F32x4 depth = lanes::select(face, a.radius, a.radius - k.distance);
    const Vec3x4 below = k.centre - m * (F32x4::splat(2.0f) * a.radius);
    const Vec3x4 point = lanes::select(face, below, k.feature.closest_point);
    // The face case carries its own id, which keeps it apart from the classifier's 0 for a centre
    // over the face but further in front.
    const U32x4 feature = lanes::select(face, U32x4::splat(kRecoveryFeatureId), k.feature.feature);
    const Mask4 live = Mask4::first_lanes(pair.pair_count);
    out.normal = k.rotation * normal;
    out.write_slot(0, k.to_pair(point, pair.offset), depth, feature, face | (live & (depth >= -pair.margin)));
}

}  // namespace phys_collision::collision_tasks
