#pragma once

// The drive and limit instances of a joint prim (`PhysicsDriveAPI:{name}`,
// `PhysicsLimitAPI:{name}`), stored as authored.

#include "tarquen_usd_scene/schema/framework.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarquen_usd_scene {

/// One `PhysicsDriveAPI:{name}` instance; each value absent unless authored.
struct UsdPhysicsDriveApi {
    /// The instance name: the driven axis ("angular", "linear", "rotX", ...).
    std::string name;
    /// "force" or "acceleration", as authored.
    std::optional<std::string> drive_type;
    std::optional<double> max_force;
    std::optional<double> target_position;
    std::optional<double> target_velocity;
    std::optional<double> damping;
    std::optional<double> stiffness;
    bool operator==(const UsdPhysicsDriveApi&) const = default;
};

/// One `PhysicsLimitAPI:{name}` instance: the limited axis and its range.
struct UsdPhysicsLimitApi {
    std::string name;
    std::optional<double> low;
    std::optional<double> high;
    bool operator==(const UsdPhysicsLimitApi&) const = default;
};

/// Reads "drive:{name}:physics:{property}"; records nothing.
class UsdPhysicsDriveApiReader final : public UsdMultipleApplyApiReader<UsdPhysicsDriveApi> {
public:
    UsdPhysicsDriveApi read_api_schema_instance_view(UsdSchemaReadContext& context, const UsdInstanceView& view) const override;
};

/// Reads "limit:{name}:physics:low" and "...:high"; records nothing.
class UsdPhysicsLimitApiReader final : public UsdMultipleApplyApiReader<UsdPhysicsLimitApi> {
public:
    UsdPhysicsLimitApi read_api_schema_instance_view(UsdSchemaReadContext& context, const UsdInstanceView& view) const override;
};

/// Every instance in the prim's applied-schema order; an empty instance name
/// fails the whole list.
std::vector<UsdPhysicsDriveApi> read_drive_apis(const UsdStage& stage, std::string_view prim);
/// The same for the limit instances.
std::vector<UsdPhysicsLimitApi> read_limit_apis(const UsdStage& stage, std::string_view prim);

}  // namespace tarquen_usd_scene
