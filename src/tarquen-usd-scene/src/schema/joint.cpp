/*
 * Reads physics joints of six known types and, in a generic way, other types whose names look like
 * joints. UsdPhysicsJoint::read turns the type name into a kind; known kinds go through
 * read_typed_kind to a reader for that kind, unknown ones to read_unknown_joint_schema. Both
 * routes end in read_joint, which fills the same fields but in a different order. Bad axis names
 * and relationships with several targets go to fail.
 */
#include "tarquen_usd_scene/schema/joint.hpp"

#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/schema/attribute.hpp"
#include "vorrik_utils/format.hpp"

#include <cmath>

namespace tarquen_usd_scene {
namespace {

static_assert(UsdSchemaData<UsdPhysicsJoint>);

// Each number must equal the position of its kind in UsdPhysicsJointKind, because read_typed_kind
// uses it both as an index here and to choose the variant alternative. The switch in
// joint_kind_from_type_name has to agree as well.
constexpr std::array<std::pair<std::string_view, std::size_t>, 6> typed_names = {{
    {"PhysicsJoint", 0}, {"PhysicsFixedJoint", 1}, {"PhysicsRevoluteJoint", 2},
    {"PhysicsPrismaticJoint", 3}, {"PhysicsSphericalJoint", 4}, {"PhysicsDistanceJoint", 5},
}};

// Infinite and NaN values are passed over: a break force of 500 is reported as unsupported, an
// infinite one is not.
void record_finite(const UsdStage& stage, const PrimRef& prim, std::string_view name, UsdSchemaReadContext& context) {
    const auto value = numeric_attribute(stage.attribute(prim, name));
    if (value && std::isfinite(*value)) context.record_unsupported_authored_attr(prim, "PhysicsJoint", name);
}

// The attribute set without the drives and limits, in the order of the unknown-joint read.
void read_attributes(const UsdStage& stage, const PrimRef& prim, UsdPhysicsJoint& out) {
    auto attribute = [&](std::string_view name) { return stage.attribute(prim, name); };
    out.body0 = optional_relationship_target(attribute("physics:body0"));
    out.body1 = optional_relationship_target(attribute("physics:body1"));
    // Missing flags mean an enabled joint that is not excluded from the articulation. The
    // collision flag below gets no fallback, so its absence stays visible.
    out.joint_enabled = bool_attribute(attribute("physics:jointEnabled")).value_or(true);
    out.exclude_from_articulation = bool_attribute(attribute("physics:excludeFromArticulation")).value_or(false);
    out.collision_enabled = bool_attribute(attribute("physics:collisionEnabled"));
    // A missing frame becomes the body's own: zero offset and the identity rotation, with the
    // scalar part first.
    out.local_pos0 = vec3_attribute(attribute("physics:localPos0")).value_or(std::array<double, 3>{0, 0, 0});
    out.local_rot0 = quat_attribute(attribute("physics:localRot0")).value_or(std::array<double, 4>{1, 0, 0, 0});
    out.local_pos1 = vec3_attribute(attribute("physics:localPos1")).value_or(std::array<double, 3>{0, 0, 0});
    out.local_rot1 = quat_attribute(attribute("physics:localRot1")).value_or(std::array<double, 4>{1, 0, 0, 0});
    // This is the joint version defined below, which leaves a missing axis empty where the
    // geometry version would give Z.
    out.axis = axis_attribute(attribute("physics:axis"));
    out.lower_limit = numeric_attribute(attribute("physics:lowerLimit"));
    out.upper_limit = numeric_attribute(attribute("physics:upperLimit"));
    out.cone_angle0_limit = numeric_attribute(attribute("physics:coneAngle0Limit"));
    out.cone_angle1_limit = numeric_attribute(attribute("physics:coneAngle1Limit"));
}

// The flag changes when drives and limits are read, not what is read. It decides which error comes
// first: with an unnamed drive instance and a bad axis on one prim, a known type fails on the
// drive and an unknown type on the axis.
UsdPhysicsJoint read_joint(const UsdStage& stage, const PrimRef& prim, UsdSchemaReadContext& context, UsdPhysicsJointKind kind,
                           bool instances_last) {
    UsdPhysicsJoint out;
    out.kind = std::move(kind);
    out.path = prim.path();
    record_finite(stage, prim, "physics:breakForce", context);
    record_finite(stage, prim, "physics:breakTorque", context);
    if (!instances_last) {
        out.drives = read_drive_apis(stage, prim.path());
        out.limits = read_limit_apis(stage, prim.path());
    }
    read_attributes(stage, prim, out);
    // Filled only if this joint prim itself carries the articulation root schema.
    out.articulation = UsdPhysicsArticulation::read(stage, prim.path(), context);
    if (instances_last) {
        out.drives = read_drive_apis(stage, prim.path());
        out.limits = read_limit_apis(stage, prim.path());
    }
    return out;
}

// Turns a runtime index into a compile-time kind by stepping through the table. Index 2 passes I =
// 0 and I = 1, then at I = 2 reads with the Revolute reader and the name "PhysicsRevoluteJoint".
// An index past the table ends in an empty result.
template <std::size_t I = 0>
std::optional<UsdPhysicsJoint> read_typed_kind(std::size_t index, const UsdStage& stage, std::string_view prim,
                                               UsdSchemaReadContext& context) {
    if constexpr (I < typed_names.size()) {
        if (index != I) return read_typed_kind<I + 1>(index, stage, prim, context);
        using Kind = std::variant_alternative_t<I, UsdPhysicsJointKind>;
        return read_typed<UsdPhysicsJoint>(UsdPhysicsJointReader<Kind>(), typed_names[I].first, stage, prim, context);
    } else {
        return std::nullopt;
    }
}

}  // namespace

std::optional<UsdPhysicsJointKind> joint_kind_from_type_name(std::string_view type_name) {
    for (const auto& [name, index] : typed_names) {
        if (type_name != name) continue;
        switch (index) {
        case 0: return joint_kind::Free{};
        case 1: return joint_kind::Fixed{};
        case 2: return joint_kind::Revolute{};
        case 3: return joint_kind::Prismatic{};
        case 4: return joint_kind::Spherical{};
        // Covers index 5, the one number in the table without its own case.
        default: return joint_kind::Distance{};
        }
    }
    // 12 is the length of "Physics" plus "Joint". "PhysicsGearJoint" passes and keeps its name in
    // Unknown, while "GearJoint" is not a joint.
    if (type_name.size() >= 12 && type_name.starts_with("Physics") && type_name.ends_with("Joint"))
        return joint_kind::Unknown{std::string(type_name)};
    return std::nullopt;
}

std::optional<UsdPhysicsJointAxis> axis_attribute(const usd_reader::Property& attribute) {
    const auto text = token_or_string_attribute(attribute);
    if (!text) return std::nullopt;
    if (*text == "X") return UsdPhysicsJointAxis::X;
    if (*text == "Y") return UsdPhysicsJointAxis::Y;
    if (*text == "Z") return UsdPhysicsJointAxis::Z;
    fail(ErrorKind::InvalidData, "invalid physics joint axis {} on {}; expected X, Y, or Z", vorrik_utils::format::quoted(*text),
         attribute.path);
}

// No target is an acceptable state and gives an empty result. Two or more fail, so one is never
// picked silently.
std::optional<std::string> optional_relationship_target(const usd_reader::Property& relationship) {
    const auto targets = relationship.stage->targets(relationship.path);
    if (targets.empty()) return std::nullopt;
    if (targets.size() > 1)
        fail(ErrorKind::InvalidData, "joint relationship {} has {} targets; expected zero or one", relationship.path, targets.size());
    return targets.front();
}

template <class Kind>
UsdPhysicsJoint UsdPhysicsJointReader<Kind>::read_typed_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                                                    UsdSchemaReadContext& context) const {
    // The false makes drives and limits come before the plain attributes.
    return read_joint(stage, view.prim, context, Kind{}, false);
}

// The member template above is defined in this source file, so code elsewhere relies on these
// instantiations for linking. A new known kind needs its own line.
template class UsdPhysicsJointReader<joint_kind::Free>;
template class UsdPhysicsJointReader<joint_kind::Fixed>;
template class UsdPhysicsJointReader<joint_kind::Revolute>;
template class UsdPhysicsJointReader<joint_kind::Prismatic>;
template class UsdPhysicsJointReader<joint_kind::Spherical>;
template class UsdPhysicsJointReader<joint_kind::Distance>;

UsdPhysicsJoint read_unknown_joint_schema(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context,
                                          joint_kind::Unknown kind) {
    auto out = read_joint(stage, PrimRef(prim), context, std::move(kind), true);
    // read_joint stored the prim part of the path; this puts back the text exactly as the caller
    // gave it.
    out.path = std::string(prim);
    return out;
}

// Also true for unknown joint types, in line with read, which accepts them.
bool UsdPhysicsJoint::exists(const UsdStage& stage, std::string_view prim) {
    const auto type = stage.type_name(PrimRef(prim));
    return type && joint_kind_from_type_name(*type);
}

std::optional<UsdPhysicsJoint> UsdPhysicsJoint::read(const UsdStage& stage, std::string_view prim, UsdSchemaReadContext& context) {
    const auto type = stage.type_name(PrimRef(prim));
    if (!type) return std::nullopt;
    auto kind = joint_kind_from_type_name(*type);
    if (!kind) return std::nullopt;
    // Unknown kinds have no entry in typed_names, so they must be taken out before the index
    // lookup, which has no reader for them.
    if (auto* unknown = std::get_if<joint_kind::Unknown>(&*kind)) return read_unknown_joint_schema(stage, prim, context, std::move(*unknown));
    return read_typed_kind(kind->index(), stage, prim, context);
}

}  // namespace tarquen_usd_scene
