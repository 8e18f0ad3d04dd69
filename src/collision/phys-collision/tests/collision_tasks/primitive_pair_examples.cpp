// The worked examples of the testers among cuboids, capsules and cylinders,
// in canonical order, with the manifolds derived by hand.

#include "support.hpp"

namespace phys_collision::testing {

namespace {

using Eigen::Vector3f;

// Expected contact offsets lie on A's surface, measured from A's centre, and the normal points
// from B towards A. Side by side, the axes are 1 apart and the radii add up to 1.2, so the depth
// is 0.2. A's axis covers y −1 to 1 and B's −0.7 to 1.3, so the two contacts mark the ends of the
// shared range, −0.7 to 1.
std::vector<Case> capsule_capsule_cases() {
    // Axes that cross are at distance 0, which gives no direction, so A's x axis stands in as the
    // normal and the depth is the full 0.3 + 0.3. End to end, the capsules reach 1.5 + 1.5 = 3
    // along y, so an offset of 2.9 leaves a depth of 0.1. An offset of 3.5 leaves a gap of exactly
    // the margin, which still counts, with a depth of −0.5.
    return {
        {"capsule-capsule parallel, side by side",
         pair(capsule(1, 0.6f), capsule(1, 0.6f), {1, 0.3f, 0}),
         0.0f,
         -Vector3f::UnitX(),
         {contact({0.6f, -0.7f, 0}, 0.2f, 0), contact({0.6f, 1, 0}, 0.2f, 1)}},
        {"capsule-capsule crossing at a distance",
         pair(capsule(1, 0.3f), capsule(1, 0.3f), {0, 0, 0.5f}, identity, rotation(90, Vector3f::UnitZ())),
         0.0f,
         -Vector3f::UnitZ(),
         {contact({0, 0, 0.3f}, 0.1f, 0)}},
        {"capsule-capsule axes crossing: A's x axis",
         pair(capsule(1, 0.3f), capsule(1, 0.3f), Vector3f::Zero(), identity, rotation(90, Vector3f::UnitZ())),
         0.0f,
         Vector3f::UnitX(),
         {contact({-0.3f, 0, 0}, 0.6f, 0)}},
        {"capsule-capsule end to end: one contact",
         pair(capsule(1, 0.5f), capsule(1, 0.5f), {0, 2.9f, 0}),
         0.0f,
         -Vector3f::UnitY(),
         {contact({0, 1.5f, 0}, 0.1f, 0)}},
        {"capsule-capsule at exactly the margin",
         pair(capsule(1, 0.5f), capsule(1, 0.5f), {0, 3.5f, 0}),
         0.5f,
         -Vector3f::UnitY(),
         {contact({0, 1.5f, 0}, -0.5f, 0)}},
    };
}

// The capsule lies along world x (A), the cuboid (B) below it.
std::vector<Case> capsule_cuboid_cases() {
    // Turning by −90 degrees about z takes the capsule's +y end to +x, so contact 0 is the one at
    // the −x end. With the opposite sign the two contacts would trade places.
    const Eigen::Quaternionf along_x = rotation(-90, Vector3f::UnitZ());
    // Takes +y to +z, parallel to the cuboid edge that the third case rests on.
    const Eigen::Quaternionf along_z = rotation(90, Vector3f::UnitX());
    // Component of the 0.3 radius along x and y when the normal is at 45 degrees.
    const float s = 0.3f * 0.70710678f;
    // Lying flat, the top face is at −0.75 + 0.5 = −0.25 and the capsule's underside at −0.3,
    // hence 0.05. The overhanging capsule is cut at 1.002, not at 1, because the face is widened
    // by 0.002. In the edge case the cuboid's edge passes through (−0.2, −0.2), 0.28284271 from
    // the capsule's axis, so the depth is 0.3 minus that.
    return {
        {"capsule-cuboid lying within the top face",
         pair(capsule(0.5f, 0.3f), cuboid(1, 0.5f, 2), {0, -0.75f, 0}, along_x),
         0.01f,
         Vector3f::UnitY(),
         {contact({-0.5f, -0.3f, 0}, 0.05f, 0), contact({0.5f, -0.3f, 0}, 0.05f, 1)}},
        {"capsule-cuboid overhanging: the face widened by eps",
         pair(capsule(3, 0.3f), cuboid(1, 0.5f, 2), {0, -0.75f, 0}, along_x),
         0.01f,
         Vector3f::UnitY(),
         {contact({-1.002f, -0.3f, 0}, 0.05f, 0), contact({1.002f, -0.3f, 0}, 0.05f, 1)}},
        {"capsule-cuboid resting along an edge",
         pair(capsule(3, 0.3f), cuboid(1, 0.5f, 2), {-1.2f, -0.7f, 0}, along_z),
         0.01f,
         Vector3f(0.70710678f, 0.70710678f, 0),
         {contact({-s, -s, -2.002f}, 0.3f - 0.28284271f, 0), contact({-s, -s, 2.002f}, 0.3f - 0.28284271f, 1)}},
        {"capsule-cuboid standing upright: one contact",
         pair(capsule(0.5f, 0.3f), cuboid(1, 0.5f, 2), {0, -1.25f, 0}),
         0.01f,
         Vector3f::UnitY(),
         {contact({0, -0.8f, 0}, 0.05f, 0)}},
    };
}

// Face on, A's top is at 1 and B's bottom at 1.4 − 0.5 = 0.9, so the depth is 0.1; at 1.55 the gap
// of 0.05 is inside the margin of 0.1 and becomes a depth of −0.05. The order of the four contacts
// is part of the expectation and differs between these two cases, although the points and ids are
// the same.
std::vector<Case> cuboid_cuboid_cases() {
    // Turned by 45 degrees, a cube of half extent 1 reaches √2 down from its centre, to 2.3 −
    // 1.41421356 = 0.88578644, which is this far below A's top at 1.
    const float edge_depth = 0.11421356f;
    // 45 degrees about x; B's y and z axes are equally aligned with the normal
    // up to rounding, and with this quaternion z comes out ahead.
    const Eigen::Quaternionf turned(0.9238795f, 0.38268343f, 0, 0);
    // The pair at offset 2 is 0.5 apart, beyond its margin of 0.01, so it expects a normal but no
    // contacts. In the last case B spans x from −0.5 to 1.5, so its lower edge at x = −0.5 runs
    // exactly through two corners of A's top face.
    return {
        {"cuboid-cuboid face on",
         pair(cuboid(1, 1, 1), cuboid(0.5f, 0.5f, 0.5f), {0, 0, 1.4f}),
         0.01f,
         -Vector3f::UnitZ(),
         {contact({-0.5f, 0.5f, 1}, 0.1f, 0x76), contact({0.5f, -0.5f, 1}, 0.1f, 0x7E),
          contact({0.5f, 0.5f, 1}, 0.1f, 0x7B), contact({-0.5f, -0.5f, 1}, 0.1f, 0x79)}},
        {"cuboid-cuboid face on, apart within the margin",
         pair(cuboid(1, 1, 1), cuboid(0.5f, 0.5f, 0.5f), {0, 0, 1.55f}),
         0.1f,
         -Vector3f::UnitZ(),
         {contact({-0.5f, -0.5f, 1}, -0.05f, 0x79), contact({0.5f, 0.5f, 1}, -0.05f, 0x7B),
          contact({-0.5f, 0.5f, 1}, -0.05f, 0x76), contact({0.5f, -0.5f, 1}, -0.05f, 0x7E)}},
        {"cuboid-cuboid apart", pair(cuboid(1, 1, 1), cuboid(0.5f, 0.5f, 0.5f), {0, 0, 2}), 0.01f, -Vector3f::UnitZ(), {}},
        {"cuboid-cuboid turned 45 degrees: B's edge across A's face",
         pair(cuboid(1, 1, 1), cuboid(1, 1, 1), {0, 0, 2.3f}, identity, turned),
         0.0f,
         -Vector3f::UnitZ(),
         {contact({1, 0, 1}, edge_depth, 0x7E), contact({-1, 0, 1}, edge_depth, 0x79)}},
        // B's edge through A's two corners lies on the boundary of A's face
        // slab and still counts: its clipped ends carry the edge's ids.
        {"cuboid-cuboid: two of A's face corners exactly on B's face edge",
         pair(cuboid(0.5f, 0.5f, 0.5f), cuboid(1, 1, 1), {0.5f, 0, 1.4f}),
         0.01f,
         -Vector3f::UnitZ(),
         {contact({-0.5f, 0.5f, 0.5f}, 0.1f, 0x39), contact({0.5f, -0.5f, 0.5f}, 0.1f, ~0x14u),
          contact({0.5f, 0.5f, 0.5f}, 0.1f, ~0x15u), contact({-0.5f, -0.5f, 0.5f}, 0.1f, 0x79)}},
    };
}

// The cuboid (A) above the cylinder's (B) top cap.
std::vector<Case> cuboid_cylinder_cases() {
    // In the hanging case the cap is centred at x = −0.5 with radius 0.5. The cuboid's side at z =
    // 0.3 meets the rim at x = −0.5 + √(0.25 − 0.09) = −0.1, which gives contact id 1. The face
    // corners at (−0.3, ±0.3) are about 0.36 from the cap's centre, inside the rim, so they count
    // as well. On its side, the cylinder touches along a line and gives two contacts.
    return {
        {"cuboid-cylinder cap flat under a large face: the rim points",
         pair(cuboid(2, 0.5f, 2), cylinder(1, 0.5f), {0, -1.4f, 0}),
         0.01f,
         Vector3f::UnitY(),
         {contact({0, -0.5f, 0.5f}, 0.1f, 10), contact({0, -0.5f, -0.5f}, 0.1f, 11),
          contact({0.5f, -0.5f, 0}, 0.1f, 8), contact({-0.5f, -0.5f, 0}, 0.1f, 9)}},
        // Edge 2's exit (id 6) and the +x rim point (id 8) span equal areas
        // (−0.12) against the line from slot 0 to slot 1; rounding gives 8.
        {"cuboid-cylinder face hanging over the rim",
         pair(cuboid(0.3f, 0.3f, 0.3f), cylinder(1, 0.5f), {-0.5f, -1.25f, 0}),
         0.01f,
         Vector3f::UnitY(),
         {contact({-0.1f, -0.3f, 0.3f}, 0.05f, 1), contact({-0.3f, -0.3f, -0.3f}, 0.05f, 4),
          contact({0, -0.3f, 0}, 0.05f, 8), contact({-0.3f, -0.3f, 0.3f}, 0.05f, 5)}},
        {"cuboid-cylinder lying on its side under a face",
         pair(cuboid(2, 0.5f, 2), cylinder(0.5f, 0.3f), {0, -0.75f, 0}, identity, rotation(90, Vector3f::UnitX())),
         0.01f,
         Vector3f::UnitY(),
         {contact({0, -0.5f, -0.5f}, 0.05f, 0), contact({0, -0.5f, 0.5f}, 0.05f, 1)},
         1e-4f},
    };
}

// Cylinder A above cylinder B.
std::vector<Case> cylinder_cylinder_cases() {
    // Takes +y to −x, the opposite of the turn used for the capsules, so a cylinder's −y end lies
    // at +x and contact 0 comes out on the +x side.
    const Eigen::Quaternionf along_x = rotation(90, Vector3f::UnitZ());
    // Off centre, B's cap spans x from −0.4 to 0.6, so A's smaller cap touches that rim from
    // inside at −0.4 and lies wholly within it; the contacts are the ends of A's x and z
    // diameters. Side by side, A covers x −0.5 to 0.5 and B −0.3 to 0.7, which leaves −0.3 to 0.5.
    // Standing on a side, the touching line is cut to the width of A's cap, ±0.3.
    return {
        {"cylinder-cylinder stacked off centre: diameter and radical chord",
         pair(cylinder(0.5f, 0.4f), cylinder(0.5f, 0.5f), {0.1f, -0.95f, 0}),
         0.01f,
         Vector3f::UnitY(),
         {contact({-0.4f, -0.5f, 0}, 0.05f, 0), contact({0.4f, -0.5f, 0}, 0.05f, 1),
          contact({0, -0.5f, -0.4f}, 0.05f, 2), contact({0, -0.5f, 0.4f}, 0.05f, 3)},
         1e-4f},
        {"cylinder-cylinder stacked coaxially: B's x diameter",
         pair(cylinder(0.5f, 0.5f), cylinder(0.5f, 0.5f), {0, -0.95f, 0}),
         0.01f,
         Vector3f::UnitY(),
         {contact({0.5f, -0.5f, 0}, 0.05f, 0), contact({-0.5f, -0.5f, 0}, 0.05f, 1),
          contact({0, -0.5f, 0.5f}, 0.05f, 2), contact({0, -0.5f, -0.5f}, 0.05f, 3)},
         1e-4f},
        {"cylinder-cylinder side by side, parallel: the shared height range",
         pair(cylinder(0.5f, 0.3f), cylinder(0.5f, 0.3f), {0.2f, -0.55f, 0}, along_x, along_x),
         0.01f,
         Vector3f::UnitY(),
         {contact({0.5f, -0.3f, 0}, 0.05f, 0), contact({-0.3f, -0.3f, 0}, 0.05f, 1)},
         1e-4f},
        {"cylinder-cylinder standing on a side: the chord of A's cap",
         pair(cylinder(0.5f, 0.3f), cylinder(1, 0.5f), {0, -0.95f, 0}, identity, along_x),
         0.01f,
         Vector3f::UnitY(),
         {contact({0.3f, -0.5f, 0}, 0.05f, 0), contact({-0.3f, -0.5f, 0}, 0.05f, 1)},
         1e-4f},
    };
}

// The capsule (A) against the cylinder (B).
std::vector<Case> capsule_cylinder_cases() {
    // As for the cuboid, +y goes to +x, which puts contact 0 at the −x end.
    const Eigen::Quaternionf along_x = rotation(-90, Vector3f::UnitZ());
    // Unlike the cuboid's face, the cap is not widened: the capsule is cut at 0.1 ± 0.6 exactly.
    // When the shapes coincide, the shortest way out decides the normal. Coaxial, leaving sideways
    // takes 0.3 + 0.6 = 0.9 against 0.4 + 0.3 + 0.5 = 1.2 through a cap. Lying across the centre,
    // a cap takes 0.5 + 0.3 = 0.8 against 0.9 sideways; up and down tie, and the expected normal
    // is −y.
    return {
        {"capsule-cylinder lying across the top cap",
         pair(capsule(2, 0.3f), cylinder(0.5f, 0.6f), {0.1f, -0.75f, 0}, along_x),
         0.01f,
         Vector3f::UnitY(),
         {contact({-0.5f, -0.3f, 0}, 0.05f, 0), contact({0.7f, -0.3f, 0}, 0.05f, 1)}},
        {"capsule-cylinder standing on the top cap: one contact",
         pair(capsule(0.5f, 0.3f), cylinder(0.5f, 0.6f), {0, -1.25f, 0}),
         0.01f,
         Vector3f::UnitY(),
         {contact({0, -0.8f, 0}, 0.05f, 0)}},
        {"capsule-cylinder parallel beside the side wall",
         pair(capsule(0.4f, 0.3f), cylinder(0.5f, 0.6f), {-0.85f, 0.2f, 0}),
         0.01f,
         Vector3f::UnitX(),
         {contact({-0.3f, -0.3f, 0}, 0.05f, 0), contact({-0.3f, 0.4f, 0}, 0.05f, 1)}},
        {"capsule-cylinder coaxial and centred: out between the axes",
         pair(capsule(0.4f, 0.3f), cylinder(0.5f, 0.6f), Vector3f::Zero()),
         0.01f,
         Vector3f::UnitX(),
         {contact({-0.3f, -0.4f, 0}, 0.9f, 0), contact({-0.3f, 0.4f, 0}, 0.9f, 1)}},
        {"capsule-cylinder lying through the centre: out through the lower cap",
         pair(capsule(2, 0.3f), cylinder(0.5f, 0.6f), Vector3f::Zero(), along_x),
         0.01f,
         -Vector3f::UnitY(),
         {contact({-0.6f, 0.3f, 0}, 0.8f, 0), contact({0.6f, 0.3f, 0}, 0.8f, 1)}},
    };
}

}  // namespace

std::vector<Case> primitive_pair_cases() {
    std::vector<Case> all;
    // The braced list needs one common element type, so a new family must have the same signature:
    // no parameters, returning std::vector<Case>.
    for (auto family : {capsule_capsule_cases, capsule_cuboid_cases, cuboid_cuboid_cases, cuboid_cylinder_cases,
                         cylinder_cylinder_cases, capsule_cylinder_cases}) {
        // The vector returned by family() lives until the inner loop ends, so its cases can be
        // moved out instead of copied.
        for (auto& c : family()) all.push_back(std::move(c));
    }
    return all;
}

}  // namespace phys_collision::testing
