#pragma once

// The fields of the scene's mesh assets and mesh geometries that mesh cooking
// reads, until the scene descriptor's own records take their place.

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace common_compiler {

enum class MeshCollisionCookPolicy { Default, ConvexDecomposition, Sdf };
const char* name_of(MeshCollisionCookPolicy policy);

struct MeshTransform {
    std::optional<Eigen::Vector3f> position;
    std::optional<Eigen::Quaternionf> rotation;
    std::optional<Eigen::Vector3f> scale;
};

/// A file path or the name of an in-memory buffer, with an optional path
/// inside the file.
struct AssetPath {
    std::string path;
    bool in_memory = false;
    std::optional<std::string> in_file_path;

    AssetPath with_in_file_path(std::string inner) const;
    /// The path, or "memory:{}" with the buffer name, then "#" and the inner path.
    std::string display() const;

    friend bool operator==(const AssetPath&, const AssetPath&) = default;
};

struct AssetPathHash {
    std::size_t operator()(const AssetPath& path) const noexcept;
};

enum class ShapeType { Plane, Sphere, Capsule, Cylinder, Box, Ellipsoid, Mesh, HField, InfinitePlane, Sdf };
const char* name_of(ShapeType shape);

struct CollisionMask {
    std::uint32_t collide_group = 1;
    std::uint32_t collide_with = 1;
};

struct Geometry {
    ShapeType shape = ShapeType::Sphere;
    /// The mesh asset's name.
    std::optional<std::string> mesh;
    std::optional<Eigen::Vector3f> mesh_scale;
    CollisionMask collision_mask;
};

struct Link {
    std::vector<Geometry> geoms;
};

/// World-level geometries, then the links in tree order.
struct Hierarchy {
    std::vector<Geometry> geoms;
    std::vector<Link> links;
};

struct World {
    Hierarchy hierarchy;
};

/// The decomposition settings; read only by the decomposition cooker.
struct CoACDConfig {};

struct SimulateOption {
    CoACDConfig coacd_strategy;
    std::uint64_t runtime_max_convex_hulls_per_mesh = 64;
};

}  // namespace common_compiler
