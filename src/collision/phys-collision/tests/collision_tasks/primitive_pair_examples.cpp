// The worked examples of the testers among cuboids, capsules and cylinders,
// in canonical order, with the manifolds derived by hand.

#include "support.hpp"

namespace phys_collision::testing {

namespace {

using Eigen::Vector3f;

std::vector<Case> capsule_capsule_cases() {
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
    const Eigen::Quaternionf along_x = rotation(-90, Vector3f::UnitZ());
    const Eigen::Quaternionf along_z = rotation(90, Vector3f::UnitX());
    const float s = 0.3f * 0.70710678f;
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

}  // namespace

std::vector<Case> primitive_pair_cases() {
    std::vector<Case> all;
    for (auto family : {capsule_capsule_cases, capsule_cuboid_cases}) {
        for (auto& c : family()) all.push_back(std::move(c));
    }
    return all;
}

}  // namespace phys_collision::testing
