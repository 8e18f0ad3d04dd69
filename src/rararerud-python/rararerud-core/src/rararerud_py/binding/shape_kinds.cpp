/*
 * Builds the member tables of the two Python shape enumerations and converts a descriptor shape
 * kind to its `Shape`. Both tables open with the same seven primitives and then go their own ways,
 * so a number above 6 has a meaning only within its own enumeration. The conversion relies on the
 * order of the first table, so the two must change together.
 */
#include "rararerud_py/binding/shape_kinds.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace py = pybind11;

namespace rararerud_py::model {
namespace {

// The kinds both enumerations start with, in their shared value order.
constexpr std::array<EnumMember, 7> kPrimitiveShapes{{
    {"Sphere", "sphere", "Sphere shape."},
    {"Cylinder", "cylinder", "Cylinder shape."},
    {"Capsule", "capsule", "Capsule shape."},
    {"Cuboid", "cuboid", "Cuboid shape."},
    {"Ellipsoid", "ellipsoid", "Ellipsoid shape."},
    {"InfinitePlane", "infiniteplane", "Infinite plane shape."},
    {"HField", "hfield", "Height field shape."},
}};

// Puts `rest` behind the shared primitives at compile time, so its first entry lands at position
// 7. Callers spell out N because it cannot be deduced from a nested braced list.
template <std::size_t N>
constexpr std::array<EnumMember, kPrimitiveShapes.size() + N> primitives_then(const std::array<EnumMember, N>& rest) {
    std::array<EnumMember, kPrimitiveShapes.size() + N> out{};
    std::copy(kPrimitiveShapes.begin(), kPrimitiveShapes.end(), out.begin());
    std::copy(rest.begin(), rest.end(), out.begin() + kPrimitiveShapes.size());
    return out;
}

constexpr auto kShapes = primitives_then<3>({{
    {"Mesh", "mesh", "Source mesh shape."},
    {"Sdf", "sdf", "SDF octree shape."},
    {"Plane", "plane", "Sized plane shape."},
}});

constexpr auto kColliderShapes = primitives_then<2>({{
    {"ConvexHull", "convexhull", "Compile-baked convex hull shape."},
    {"Sdf", "sdf", "Compile-baked SDF octree shape."},
}});

}  // namespace

// The table is indexed by the descriptor's value and holds positions in `kShapes`: Plane is
// descriptor 0 and the last member there, hence 9, while Capsule is descriptor 2 and stays 2.
PyShape shape_of(tarquen_scene_descriptor::multibody::geom::ShapeType kind) {
    // Descriptor order: Plane, Sphere, Capsule, Cylinder, Box, Ellipsoid,
    // Mesh, HField, InfinitePlane, Sdf.
    constexpr std::uint8_t kValues[] = {9, 0, 2, 1, 3, 4, 7, 6, 5, 8};
    // No range check guards the lookup, so a new descriptor kind needs an entry in the table
    // first.
    return PyShape{kValues[static_cast<std::uint8_t>(kind)]};
}

void register_shape(py::module_& module) {
    register_plain_enum<ShapeTag>(module, "Shape",
                                  "The source shape type of a high-level geometry; it may lower to one or more "
                                  "low-level runtime collider shapes.",
                                  kShapes);
}

void register_collider_shape(py::module_& low) {
    register_plain_enum<ColliderShapeTag>(low, "ColliderShape",
                                          "The runtime shape type of a low-level collider: compile-baked convex hulls "
                                          "are explicit, source mesh shapes are not runtime collider shapes.",
                                          kColliderShapes);
}

}  // namespace rararerud_py::model
