#pragma once

// USD Physics joint prims, recognised by type name and read with one common
// attribute set whatever their kind; values stay as authored.

#include "tarquen_usd_scene/schema/articulation.hpp"
#include "tarquen_usd_scene/schema/drive.hpp"
#include "tarquen_usd_scene/schema/framework.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarquen_usd_scene {

/// The joint kinds, one per joint type name.
namespace joint_kind {
struct Free { bool operator==(const Free&) const = default; };
struct Fixed { bool operator==(const Fixed&) const = default; };
struct Revolute { bool operator==(const Revolute&) const = default; };
struct Prismatic { bool operator==(const Prismatic&) const = default; };
struct Spherical { bool operator==(const Spherical&) const = default; };
struct Distance { bool operator==(const Distance&) const = default; };
/// Another type name beginning with "Physics" and ending with "Joint".
struct Unknown {
    std::string type_name;
    bool operator==(const Unknown&) const = default;
};
}  // namespace joint_kind

/// The kind of a joint prim, from its type name.
using UsdPhysicsJointKind = std::variant<joint_kind::Free, joint_kind::Fixed, joint_kind::Revolute, joint_kind::Prismatic,
                                         joint_kind::Spherical, joint_kind::Distance, joint_kind::Unknown>;

/// The `physics:axis` of a joint, in the joint frame.
enum class UsdPhysicsJointAxis : std::uint8_t { X, Y, Z };

/// The kind of a type name such as "PhysicsRevoluteJoint"; none for a name
/// that is no joint type.
std::optional<UsdPhysicsJointKind> joint_kind_from_type_name(std::string_view type_name);

/// "X", "Y" or "Z" as token or string; no value gives none; another text fails.
std::optional<UsdPhysicsJointAxis> axis_attribute(const usd_reader::Property& attribute);

/// The single target of a relationship; none without targets; more fail.
std::optional<std::string> optional_relationship_target(const usd_reader::Property& relationship);

/// A joint prim: the bodies it joins, its frame in each, its axis, limits and
/// switches, drives and limit instances. Authored finite break forces and
/// torques are recorded as unsupported.
struct UsdPhysicsJoint {
    UsdPhysicsJointKind kind;
    /// The joint prim's path.
    std::string path;
    /// The target of `physics:body0`; none for the world.
    std::optional<std::string> body0;
    std::optional<std::string> body1;
    /// The joint frame in body0's frame; identity when not authored.
    std::array<double, 3> local_pos0{0, 0, 0};
    std::array<double, 4> local_rot0{1, 0, 0, 0};  // w first
    /// The joint frame in body1's frame.
    std::array<double, 3> local_pos1{0, 0, 0};
    std::array<double, 4> local_rot1{1, 0, 0, 0};
    std::optional<UsdPhysicsJointAxis> axis;
    /// Degrees for rotation, distance for translation, as authored.
    std::optional<double> lower_limit;
    std::optional<double> upper_limit;
    /// The spherical joint's cone half angles, in degrees.
    std::optional<double> cone_angle0_limit;
    std::optional<double> cone_angle1_limit;
    bool joint_enabled = true;
    bool exclude_from_articulation = false;
    /// Whether the two joined bodies collide; absent when not authored.
    std::optional<bool> collision_enabled;
    /// The joint prim as an articulation root, when it is one.
    std::optional<UsdPhysicsArticulation> articulation;
    std::vector<UsdPhysicsDriveApi> drives;
    std::vector<UsdPhysicsLimitApi> limits;
    bool operator==(const UsdPhysicsJoint&) const = default;

    /// Whether the prim's type name is a joint type name.
    static bool exists(const UsdStage& stage, std::string_view prim);
    /// Nothing unless `exists`; an unknown kind is read by
    /// `read_unknown_joint_schema`.
    static std::optional<UsdPhysicsJoint> read(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context);
};

/// The typed reader of one joint type name; the six differ only in `Kind`.
template <class Kind>
class UsdPhysicsJointReader final : public UsdTypedSchemaReader<UsdPhysicsJoint> {
public:
    UsdPhysicsJoint read_typed_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                           UsdSchemaReadContext& context) const override;
};

/// The readers of the six known type names.
using UsdPhysicsFreeJointReader = UsdPhysicsJointReader<joint_kind::Free>;
using UsdPhysicsFixedJointReader = UsdPhysicsJointReader<joint_kind::Fixed>;
using UsdPhysicsRevoluteJointReader = UsdPhysicsJointReader<joint_kind::Revolute>;
using UsdPhysicsPrismaticJointReader = UsdPhysicsJointReader<joint_kind::Prismatic>;
using UsdPhysicsSphericalJointReader = UsdPhysicsJointReader<joint_kind::Spherical>;
using UsdPhysicsDistanceJointReader = UsdPhysicsJointReader<joint_kind::Distance>;

/// A joint of a type the typed readers do not know, read with the same set.
UsdPhysicsJoint read_unknown_joint_schema(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context,
                                          joint_kind::Unknown kind);

}  // namespace tarquen_usd_scene
