#pragma once

// One geometric prim: its shape with dimensions or its mesh data with
// material subsets, whether it is shown, its material binding and its
// collision settings; values as authored in the prim's own frame.

#include "tarquen_usd_scene/schema/collision.hpp"
#include "tarquen_usd_scene/schema/material.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarquen_usd_scene {

/// The `axis` of a cylinder, capsule or plane: the one its height or normal
/// runs along.
enum class UsdGeomAxis : std::uint8_t { X, Y, Z };

namespace usd_geom {
/// "X", "Y" or "Z" as token or string; no value gives Z; another text fails.
UsdGeomAxis axis_attribute(const usd_reader::Property& attribute);
}  // namespace usd_geom

/// A "materialBind" face subset of a mesh with the material bound to it.
struct UsdGeomSubset {
    std::string path;
    /// Face indices into the mesh.
    std::vector<std::uint64_t> indices;
    std::optional<UsdMaterialBinding> material_binding;
    bool operator==(const UsdGeomSubset&) const = default;
};

/// The shapes, each with its attributes or the USD fallback values.
namespace geometry_kind {
/// A mesh's arrays, each absent unless authored, and its material subsets.
struct Mesh {
    std::vector<UsdGeomSubset> subsets;
    std::optional<std::vector<std::array<float, 3>>> points;
    std::optional<std::vector<std::int64_t>> face_vertex_counts;
    std::optional<std::vector<std::int64_t>> face_vertex_indices;
    /// The "st" primvar, flattened through its indices.
    std::optional<std::vector<std::array<float, 2>>> st;
    bool operator==(const Mesh&) const = default;
};
struct Cube {
    double size = 2.0;
    bool operator==(const Cube&) const = default;
};
struct Cylinder {
    double radius = 1.0;
    double height = 2.0;
    UsdGeomAxis axis = UsdGeomAxis::Z;
    bool operator==(const Cylinder&) const = default;
};
struct Capsule {
    double radius = 0.5;
    double height = 1.0;
    UsdGeomAxis axis = UsdGeomAxis::Z;
    bool operator==(const Capsule&) const = default;
};
struct Sphere {
    double radius = 1.0;
    bool operator==(const Sphere&) const = default;
};
struct Plane {
    double width = 2.0;
    double length = 2.0;
    UsdGeomAxis axis = UsdGeomAxis::Z;
    bool operator==(const Plane&) const = default;
};
}  // namespace geometry_kind

/// The shape of a geometric prim.
using UsdGeometryKind = std::variant<geometry_kind::Mesh, geometry_kind::Cube, geometry_kind::Cylinder,
                                     geometry_kind::Capsule, geometry_kind::Sphere, geometry_kind::Plane>;

/// A "GeomSubset" prim: its element type ("face" when not authored) and family.
struct UsdGeomSubsetClassifier {
    PrimRef prim;
    std::string element_type;
    std::string family_name;

    /// Reads `elementType` and `familyName` of a "GeomSubset" prim.
    static UsdGeomSubsetClassifier classify(const UsdStage& stage, const PrimRef& prim);
    /// The subset's face indices; a negative one fails.
    std::vector<std::uint64_t> read_data(const UsdStage& stage) const;
};

/// What `read_geometry_kind` finds.
struct UsdGeometryRead {
    UsdGeometryKind kind;
    /// False when the prim is invisible or of purpose "guide".
    bool visible = true;
};

/// The kind of a prim of one of the six type names, with its `visible`
/// flag; nothing for another type name.
std::optional<UsdGeometryRead> read_geometry_kind(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context,
                                                  std::string_view type_name);

/// A geometric prim of one of the six type names.
struct UsdGeometry {
    std::string path;
    UsdGeometryKind kind;
    /// False when the prim is invisible or of purpose "guide".
    bool visible = true;
    std::optional<UsdMaterialBinding> material_binding;
    std::optional<UsdPhysicsCollision> collision;
    bool operator==(const UsdGeometry&) const = default;

    /// Nothing unless the prim's type name is one of the six.
    static std::optional<UsdGeometry> read(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context);
};

}  // namespace tarquen_usd_scene
