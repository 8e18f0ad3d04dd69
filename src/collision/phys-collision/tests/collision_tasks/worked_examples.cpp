// The worked examples of the sphere, ellipsoid, capsule, cylinder and cuboid
// plane testers, in canonical order, with the manifolds derived by hand.

#include "support.hpp"

#include <cmath>

namespace phys_collision::testing {

namespace {

using Eigen::Quaternionf;
using Eigen::Vector3f;

// Depth is the overlap along the normal and turns negative across a gap: radii 0.5 and 0.25 with
// the capsule's end 1 away give 0.5 + 0.25 - 1 = -0.25. With a gap equal to the margin, the
// capsule, cuboid and plane examples expect no contact, while the cylinder example keeps its
// contact at depth -1 for margin 1. Coincident centres and ties between faces have no unique
// normal, so those examples pin down which direction the tester picks.
std::vector<Case> sphere_cases() {
    // The normal points from the second shape towards the first. For two unit spheres 1.5 apart
    // along z it is -z, the contact is at z = 1 on the first sphere, and the depth is 1 + 1 - 1.5
    // = 0.5. An example with an empty contact list still names a normal, but that value is not
    // compared.
    return {
        {"sphere-sphere coincident centres",
         pair(sphere(1.0f), sphere(0.5f), Vector3f::Zero()),
         0.0f,
         Vector3f::UnitY(),
         {contact({0, -1, 0}, 1.5f)}},
        {"sphere-sphere overlapping",
         pair(sphere(1.0f), sphere(1.0f), {0, 0, 1.5f}),
         0.0f,
         -Vector3f::UnitZ(),
         {contact({0, 0, 1}, 0.5f)}},
        {"sphere-sphere touching, no margin", pair(sphere(1.0f), sphere(1.0f), {2, 0, 0}), 0.0f, Vector3f::UnitX(), {}},
        {"sphere-sphere touching, some margin",
         pair(sphere(1.0f), sphere(1.0f), {2, 0, 0}),
         0.1f,
         -Vector3f::UnitX(),
         {contact({1, 0, 0}, 0.0f)}},
        {"sphere-capsule centre on segment",
         pair(sphere(0.5f), capsule(1.0f, 0.25f), {0, 0.5f, 0}),
         0.0f,
         -Vector3f::UnitX(),
         {contact({0.5f, 0, 0}, 0.75f)}},
        {"sphere-capsule beyond the end cap",
         pair(sphere(0.5f), capsule(1.0f, 0.25f), {0, -2, 0}),
         0.5f,
         Vector3f::UnitY(),
         {contact({0, -0.5f, 0}, -0.25f)}},
        // Half a turn about z, exactly: the capsule's -X is world +X.
        {"sphere-capsule turned capsule",
         pair(sphere(0.5f), capsule(1.0f, 0.25f), {0, 0.5f, 0}, identity, Quaternionf(0, 0, 0, 1)),
         0.0f,
         Vector3f::UnitX(),
         {contact({-0.5f, 0, 0}, 0.75f)}},
        {"sphere-capsule at exactly the margin",
         pair(sphere(0.5f), capsule(1.0f, 0.25f), {1.25f, 0, 0}),
         0.5f,
         Vector3f::UnitX(),
         {}},
        {"sphere-cuboid centre at cube centre",
         pair(sphere(0.5f), cuboid(1, 1, 1), Vector3f::Zero()),
         0.0f,
         -Vector3f::UnitX(),
         {contact({0.5f, 0, 0}, 1.5f)}},
        {"sphere-cuboid inside, x and y faces tie",
         pair(sphere(0.5f), cuboid(1, 1, 2), {-0.5f, -0.5f, 0}),
         0.0f,
         Vector3f::UnitX(),
         {contact({-0.5f, 0, 0}, 1.0f)}},
        {"sphere-cuboid centre on a face",
         pair(sphere(0.5f), cuboid(1, 1, 1), {-1, -0.25f, 0}),
         0.0f,
         Vector3f::UnitX(),
         {contact({-0.5f, 0, 0}, 0.5f)}},
        {"sphere-cuboid outside at exactly the margin",
         pair(sphere(0.5f), cuboid(1, 1, 1), {-2, 0, 0}),
         0.5f,
         Vector3f::UnitX(),
         {}},
        {"sphere-cuboid outside within the margin",
         pair(sphere(0.5f), cuboid(1, 1, 1), {-2, 0, 0}),
         0.75f,
         Vector3f::UnitX(),
         {contact({-0.5f, 0, 0}, -0.5f)}},
        {"sphere-cuboid rotated cuboid",
         pair(sphere(0.5f), cuboid(1, 2, 1), {0, -2, 0}, identity, rotation(90, Vector3f::UnitZ())),
         1.0f,
         Vector3f::UnitY(),
         {contact({0, -0.5f, 0}, -0.5f)}},
        {"sphere-plane centre below the plane",
         pair(sphere(0.5f), plane(), {0, 0.25f, 0}),
         0.0f,
         Vector3f::UnitY(),
         {contact({0, -0.5f, 0}, 0.75f)}},
        {"sphere-plane tilted plane",
         pair(sphere(0.5f), plane(), {0, 0, -0.25f}, identity, rotation(90, Vector3f::UnitX())),
         0.0f,
         Vector3f::UnitZ(),
         {contact({0, 0, -0.5f}, 0.25f)}},
        {"sphere-plane at exactly the margin", pair(sphere(0.5f), plane(), {0, -1, 0}), 0.5f, Vector3f::UnitY(), {}},
        {"sphere-cylinder centre on the axis",
         pair(sphere(0.5f), cylinder(1.0f, 0.5f), Vector3f::Zero()),
         0.0f,
         Vector3f::UnitX(),
         {contact({-1, 0, 0}, 1.0f)}},
        {"sphere-cylinder cap and side tie",
         pair(sphere(0.5f), cylinder(1.0f, 0.5f), {0, -0.5f, 0}),
         0.0f,
         Vector3f::UnitY(),
         {contact({0, -1, 0}, 1.0f)}},
        {"sphere-cylinder tie at mid height",
         pair(sphere(0.5f), cylinder(0.5f, 0.5f), Vector3f::Zero()),
         0.0f,
         -Vector3f::UnitY(),
         {contact({0, 1, 0}, 1.0f)}},
        {"sphere-cylinder at exactly the margin",
         pair(sphere(0.5f), cylinder(1.0f, 0.5f), {-2, 0, 0}),
         1.0f,
         Vector3f::UnitX(),
         {contact({-0.5f, 0, 0}, -1.0f)}},
    };
}

// The plane's normal is +y and its offset is given relative to the ellipsoid's centre, so an
// offset of y = -0.3 means the centre is 0.3 above the plane. The depth is then the ellipsoid's
// reach downwards minus that height.
std::vector<Case> ellipsoid_cases() {
    const Quaternionf lying = rotation(90, Vector3f::UnitX());  // local z along world -y
    const Vector3f axes(1.0f, 0.5f, 0.2f);
    // Tilting about a diagonal axis gives the plane's normal a nonzero part along each local axis,
    // so all three semi-axes affect the result.
    const Quaternionf tilt = rotation(45, Vector3f(1, 0, 1));
    // The support point into the plane, -R diag(a²) Rᵀ n / |diag(a) Rᵀ n|, derived in doubles.
    const Eigen::Matrix3d r = tilt.cast<double>().toRotationMatrix();
    // The plane's normal seen in the ellipsoid's own frame, where the semi-axes line up with the
    // coordinates.
    const Eigen::Vector3d local_n = r.transpose() * Eigen::Vector3d::UnitY();
    // The length of this vector is how far the surface reaches from the centre towards the plane.
    const Eigen::Vector3d k = axes.cast<double>().cwiseProduct(local_n);
    // `k` already holds one factor of the semi-axes; multiplying by them again gives the squares
    // in the formula. The minus sign takes the point on the plane's side.
    const Eigen::Vector3d support = -(r * axes.cast<double>().cwiseProduct(k)) / k.norm();
    // 0.3 is the height of the centre above the plane and must agree with the offset in the tilted
    // example.
    const float tilted_depth = static_cast<float>(k.norm() - 0.3);
    // The example with zero semi-axes can't use the formula, since `k` would have length zero. Its
    // contact is the centre itself, as deep as the plane is above it, 0.1.
    return {
        {"ellipsoid-plane as a sphere",
         pair(ellipsoid(0.5f, 0.5f, 0.5f), plane(), {0, -0.3f, 0}),
         0.0f,
         Vector3f::UnitY(),
         {contact({0, -0.5f, 0}, 0.2f)}},
        {"ellipsoid-plane lying on its short axis",
         pair(ellipsoid(1.0f, 0.5f, 0.2f), plane(), {0, -0.15f, 0}, lying),
         0.0f,
         Vector3f::UnitY(),
         {contact({0, -0.2f, 0}, 0.05f)}},
        {"ellipsoid-plane tilted",
         pair(shape::Ellipsoid{axes}, plane(), {0, -0.3f, 0}, tilt),
         0.0f,
         Vector3f::UnitY(),
         {contact(support.cast<float>(), tilted_depth)}},
        {"ellipsoid-plane all semi-axes zero",
         pair(ellipsoid(0, 0, 0), plane(), {0, 0.1f, 0}),
         0.0f,
         Vector3f::UnitY(),
         {contact(Vector3f::Zero(), 0.1f)}},
    };
}

// A contact belongs to one end of the capsule's segment: id 0 is the local +y end and id 1 the
// local -y end. That is why turning the capsule upside down changes the id of the lower contact
// from 1 to 0 while its position stays the same.
std::vector<Case> capsule_cases() {
    const Quaternionf lying = rotation(90, Vector3f::UnitZ());  // axis along world -x
    // The upright capsule's lowest point is 0.5 + 0.25 = 0.75 below its centre. With the plane at
    // y = -1.25 the gap is exactly 0.5, which gives nothing at margin 0.5 and one contact at a
    // margin just above it. Depth has no upper limit here: with the plane 10 above the centre it
    // is 10.25.
    return {
        {"capsule-plane lying flat",
         pair(capsule(0.5f, 0.25f), plane(), {0, -0.2f, 0}, lying),
         0.0f,
         Vector3f::UnitY(),
         {contact({-0.5f, -0.25f, 0}, 0.05f, 0), contact({0.5f, -0.25f, 0}, 0.05f, 1)}},
        {"capsule-plane upright",
         pair(capsule(0.5f, 0.25f), plane(), {0, -0.7f, 0}),
         0.0f,
         Vector3f::UnitY(),
         {contact({0, -0.75f, 0}, 0.05f, 1)}},
        {"capsule-plane upside down",
         pair(capsule(0.5f, 0.25f), plane(), {0, -0.7f, 0}, rotation(180, Vector3f::UnitX())),
         0.0f,
         Vector3f::UnitY(),
         {contact({0, -0.75f, 0}, 0.05f, 0)}},
        {"capsule-plane at exactly the margin",
         pair(capsule(0.5f, 0.25f), plane(), {0, -1.25f, 0}),
         0.5f,
         Vector3f::UnitY(),
         {}},
        {"capsule-plane just past the margin",
         pair(capsule(0.5f, 0.25f), plane(), {0, -1.25f, 0}),
         0.5000001f,
         Vector3f::UnitY(),
         {contact({0, -0.75f, 0}, -0.5f, 1)}},
        {"capsule-plane far below",
         pair(capsule(0.5f, 0.25f), plane(), {0, 10, 0}, lying),
         0.0f,
         Vector3f::UnitY(),
         {contact({-0.5f, -0.25f, 0}, 10.25f, 0), contact({0.5f, -0.25f, 0}, 10.25f, 1)}},
    };
}

// The meaning of an id depends on the pose. Near upright, the four ids are points on the rim of
// the lower cap; lying down, id 0 is on the local +y cap and id 1 on the local -y cap.
std::vector<Case> cylinder_cases() {
    // In radians for the closed forms below; it must stay the same angle as the 30 degrees given
    // to `rotation` in the tilted example.
    const float tilt = 30.0f * 3.14159265f / 180.0f;
    const float hh = 0.5f, r = 0.3f;
    // Bottom rim's lowest point 0.02 below the plane.
    const float tilted_height = hh * std::cos(tilt) + r * std::sin(tilt) - 0.02f;
    // Centre of the lower cap plus one radius down the slope of that cap, which gives about
    // (-0.0098, -0.583, 0). The centre is 0.563 above the plane, so this rim point is 0.02 deep
    // and the others stay clear of it.
    const Vector3f tilted_offset(hh * std::sin(tilt) - r * std::cos(tilt), -hh * std::cos(tilt) - r * std::sin(tilt),
                                 0);
    // Tilted about x just past the upright threshold (sine² 4e-6): the rim points follow the tilt.
    const float sine = 0.002f, cosine = std::sqrt(1.0f - sine * sine);
    // The cylinder's axis after the tilt, and the direction in the cap's plane that runs downhill.
    const Vector3f barely_axis(0, cosine, sine), barely_down(0, -sine, cosine);
    // Centre of the lower cap, from which the four rim points are measured.
    const Vector3f barely_bottom = -hh * barely_axis;
    // Height of the lowest rim point plus 0.01, so that point is 0.01 deep. The opposite one is 2
    // × 0.3 × 0.002 = 0.0012 higher and still 0.0088 deep, so all four points touch even at zero
    // margin.
    const float barely_plane = -hh * cosine - r * sine + 0.01f;
    // The plane is level, so a point's depth is the plane's height minus the point's own.
    const auto barely = [&](const Vector3f& p, std::uint32_t id) { return contact(p, barely_plane - p.y(), id); };
    // With the plane 0.75 below the centre and the cap 0.5 below it, the gap equals the margin of
    // 0.25 and the four contacts are kept, unlike in the capsule and cuboid examples.
    return {
        {"cylinder-plane barely tilted",
         pair(cylinder(hh, r), plane(), {0, barely_plane, 0}, rotation(0.002f * 180.0f / 3.14159265f, Vector3f::UnitX())),
         0.0f,
         Vector3f::UnitY(),
         {barely(barely_bottom - r * barely_down, 0), barely(barely_bottom + r * barely_down, 1),
          barely(barely_bottom + r * Vector3f::UnitX(), 2), barely(barely_bottom - r * Vector3f::UnitX(), 3)}},
        {"cylinder-plane upright",
         pair(cylinder(hh, r), plane(), {0, -0.45f, 0}),
         0.0f,
         Vector3f::UnitY(),
         {contact({-0.3f, -0.5f, 0}, 0.05f, 0), contact({0.3f, -0.5f, 0}, 0.05f, 1),
          contact({0, -0.5f, -0.3f}, 0.05f, 2), contact({0, -0.5f, 0.3f}, 0.05f, 3)}},
        {"cylinder-plane upside down",
         pair(cylinder(hh, r), plane(), {0, -0.45f, 0}, rotation(180, Vector3f::UnitX())),
         0.0f,
         Vector3f::UnitY(),
         {contact({0.3f, -0.5f, 0}, 0.05f, 0), contact({-0.3f, -0.5f, 0}, 0.05f, 1),
          contact({0, -0.5f, 0.3f}, 0.05f, 2), contact({0, -0.5f, -0.3f}, 0.05f, 3)}},
        {"cylinder-plane tilted",
         pair(cylinder(hh, r), plane(), {0, -tilted_height, 0}, rotation(30, Vector3f::UnitZ())),
         0.0f,
         Vector3f::UnitY(),
         {contact(tilted_offset, 0.02f, 1)}},
        {"cylinder-plane lying",
         pair(cylinder(hh, r), plane(), {0, -0.25f, 0}, rotation(90, Vector3f::UnitZ())),
         0.0f,
         Vector3f::UnitY(),
         {contact({-0.5f, -0.3f, 0}, 0.05f, 0), contact({0.5f, -0.3f, 0}, 0.05f, 1)}},
        {"cylinder-plane point exactly at the margin",
         pair(cylinder(hh, r), plane(), {0, -0.75f, 0}),
         0.25f,
         Vector3f::UnitY(),
         {contact({-0.3f, -0.5f, 0}, -0.25f, 0), contact({0.3f, -0.5f, 0}, -0.25f, 1),
          contact({0, -0.5f, -0.3f}, -0.25f, 2), contact({0, -0.5f, 0.3f}, -0.25f, 3)}},
    };
}

std::vector<Case> cuboid_cases() {
    // Half extents, which must match the cuboids built in the examples below.
    const Vector3f h(0.5f, 0.5f, 0.5f);
    // Gives a corner from its feature id: bit 4 selects -x, bit 2 selects -y and bit 1 selects -z.
    // Id 6 is thus (-0.5, -0.5, 0.5) before the rotation.
    const auto vertex = [&](std::uint32_t v, const Quaternionf& q) {
        const Vector3f s((v & 4) ? -1.0f : 1.0f, (v & 2) ? -1.0f : 1.0f, (v & 1) ? -1.0f : 1.0f);
        return Vector3f(q * s.cwiseProduct(h));
    };
    const Quaternionf edge = rotation(45, Vector3f::UnitZ());
    // The 45 degree turn brings corners 6 and 7 straight below the centre at 0.5 × √2 = 0.7071.
    // The plane is 0.7 below, so they are about 0.0071 deep and the other corners stay above it.
    const float edge_depth = 0.5f * std::sqrt(2.0f) - 0.7f;
    // The four corners with bit 2 set, for an unrotated cuboid. They are listed by rising id
    // because contacts are compared by index.
    const auto bottom = [&](float depth) {
        return std::vector<ContactPoint>{contact(vertex(2, identity), depth, 2), contact(vertex(3, identity), depth, 3),
                                         contact(vertex(6, identity), depth, 6),
                                         contact(vertex(7, identity), depth, 7)};
    };
    // A large margin adds no contacts: at margin 2 the upper corners are 0.95 above the plane,
    // within the margin, yet just the lower four are expected.
    return {
        {"cuboid-plane lying flat", pair(cuboid(0.5f, 0.5f, 0.5f), plane(), {0, -0.45f, 0}), 0.0f, Vector3f::UnitY(),
         bottom(0.05f)},
        {"cuboid-plane within a large margin", pair(cuboid(0.5f, 0.5f, 0.5f), plane(), {0, -0.45f, 0}), 2.0f,
         Vector3f::UnitY(), bottom(0.05f)},
        {"cuboid-plane resting on an edge",
         pair(cuboid(0.5f, 0.5f, 0.5f), plane(), {0, -0.7f, 0}, edge),
         0.0f,
         Vector3f::UnitY(),
         {contact(vertex(6, edge), edge_depth, 6), contact(vertex(7, edge), edge_depth, 7)}},
        {"cuboid-plane vertex exactly at the margin",
         pair(cuboid(0.5f, 0.5f, 0.5f), plane(), {0, -0.75f, 0}),
         0.25f,
         Vector3f::UnitX(),
         {}},
        {"cuboid-plane just within the margin", pair(cuboid(0.5f, 0.5f, 0.5f), plane(), {0, -0.75f, 0}), 0.2500001f,
         Vector3f::UnitY(), bottom(-0.25f)},
        {"cuboid-plane sunk completely", pair(cuboid(0.5f, 0.5f, 0.5f), plane(), {0, 2, 0}), 0.0f, Vector3f::UnitY(),
         bottom(2.5f)},
    };
}

}  // namespace

const std::vector<Case>& worked_examples() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<Case> cases = [] {
        std::vector<Case> all;
        // The order of this list is the order of the examples. The braces need one common type, so
        // a new family must also take no arguments and return a vector of `Case`.
        for (auto family : {sphere_cases, ellipsoid_cases, capsule_cases, cylinder_cases, cuboid_cases}) {
            // The loop keeps the returned vector alive while its elements are moved out.
            for (auto& c : family()) all.push_back(std::move(c));
        }
        for (auto family : {primitive_pair_cases}) {
            for (auto& c : family()) all.push_back(std::move(c));
        }
        return all;
    }();
    return cases;
}

}  // namespace phys_collision::testing
