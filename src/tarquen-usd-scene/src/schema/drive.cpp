/*
 * Reads drives and limits, whose schemas can be applied several times to one prim under different
 * instance names. read_instances finds the applied instances and calls the given reader on each,
 * and instance_attribute forms the names that the reader looks up. Results keep the order in which
 * the stage lists the applied schemas.
 */
#include "tarquen_usd_scene/schema/drive.hpp"

#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/schema/attribute.hpp"

#include <fmt/format.h>

namespace tarquen_usd_scene {
namespace {

// The attribute of one instance property: "{kind}:{instance}:physics:{property}".
usd_reader::Property instance_attribute(const UsdInstanceView& view, std::string_view kind, std::string_view property) {
    // For prim "/J", kind "drive", instance "angular" and property "stiffness" the path is
    // "/J.drive:angular:physics:stiffness".
    return {view.stage, fmt::format("{}.{}:{}:physics:{}", view.prim.path(), kind, view.instance, property)};
}

template <class Record>
std::vector<Record> read_instances(const UsdStage& stage, std::string_view prim, const char* schema,
                                   const UsdMultipleApplyApiReader<Record>& reader) {
    // The reader interface asks for a context, but this one is local, so whatever a reader
    // recorded in it would be lost on return.
    UsdSchemaReadContext unused;
    std::vector<Record> out;
    for (const auto& view : UsdInstanceViewConstructor(schema).get_all(stage, prim)) {
        // A schema applied as "PhysicsDriveAPI:" has nothing after the colon and would lead to
        // names such as "drive::physics:damping". It fails the whole read, not just that instance.
        if (view.instance.empty())
            fail(ErrorKind::InvalidData, "multiple-apply API schema {}: on prim {} has empty instance name", schema, view.prim.path());
        out.push_back(reader.read_api_schema_instance_view(unused, view));
    }
    return out;
}

}  // namespace

// The drive type is kept as authored text and not checked against a list; numbers that are missing
// or of another type stay empty.
UsdPhysicsDriveApi UsdPhysicsDriveApiReader::read_api_schema_instance_view(UsdSchemaReadContext&, const UsdInstanceView& view) const {
    auto number = [&](std::string_view property) { return numeric_attribute(instance_attribute(view, "drive", property)); };
    UsdPhysicsDriveApi out;
    out.name = view.instance;
    out.drive_type = token_or_string_attribute(instance_attribute(view, "drive", "type"));
    out.max_force = number("maxForce");
    out.target_position = number("targetPosition");
    out.target_velocity = number("targetVelocity");
    out.damping = number("damping");
    out.stiffness = number("stiffness");
    return out;
}

// The two bounds are read independently, so a limit may have just one of them.
UsdPhysicsLimitApi UsdPhysicsLimitApiReader::read_api_schema_instance_view(UsdSchemaReadContext&, const UsdInstanceView& view) const {
    UsdPhysicsLimitApi out;
    out.name = view.instance;
    out.low = numeric_attribute(instance_attribute(view, "limit", "low"));
    out.high = numeric_attribute(instance_attribute(view, "limit", "high"));
    return out;
}

std::vector<UsdPhysicsDriveApi> read_drive_apis(const UsdStage& stage, std::string_view prim) {
    return read_instances(stage, prim, "PhysicsDriveAPI", UsdPhysicsDriveApiReader());
}

std::vector<UsdPhysicsLimitApi> read_limit_apis(const UsdStage& stage, std::string_view prim) {
    return read_instances(stage, prim, "PhysicsLimitAPI", UsdPhysicsLimitApiReader());
}

}  // namespace tarquen_usd_scene
