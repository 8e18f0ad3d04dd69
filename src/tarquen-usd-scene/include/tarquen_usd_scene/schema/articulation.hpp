#pragma once

// Articulation roots with their PhysX settings, and filtered collision pairs.

#include "tarquen_usd_scene/schema/framework.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarquen_usd_scene {

/// The targets of `physics:filteredPairs`, as authored.
struct UsdPhysicsFilteredPairs {
    std::vector<std::string> targets;
    bool operator==(const UsdPhysicsFilteredPairs&) const = default;
};

/// Reads `PhysicsFilteredPairsAPI`.
class UsdPhysicsFilteredPairsReader final : public UsdSingleApplyApiReader<UsdPhysicsFilteredPairs> {
public:
    UsdPhysicsFilteredPairs read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                                 UsdSchemaReadContext& context) const override;
    const UsdSchemaViewConstructor& view_constructor() const override { return constructor_; }

private:
    UsdApiViewConstructor constructor_{"PhysicsFilteredPairsAPI"};
};

/// The `physxArticulation:` settings, each absent unless authored.
struct PhysxArticulationApi {
    std::optional<bool> articulation_enabled;
    std::optional<std::int64_t> solver_position_iteration_count;
    std::optional<std::int64_t> solver_velocity_iteration_count;
    std::optional<double> sleep_threshold;
    std::optional<double> stabilization_threshold;
    std::optional<bool> enabled_self_collisions;
    bool operator==(const PhysxArticulationApi&) const = default;
};

/// Reads `PhysxArticulationAPI`.
class PhysxArticulationApiReader final : public UsdSingleApplyApiReader<PhysxArticulationApi> {
public:
    PhysxArticulationApi read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                              UsdSchemaReadContext& context) const override;
    const UsdSchemaViewConstructor& view_constructor() const override { return constructor_; }

private:
    UsdApiViewConstructor constructor_{"PhysxArticulationAPI"};  // the PhysxArticulationApiView
};

/// An articulation root: its prim path, PhysX settings (all absent without
/// `PhysxArticulationAPI`) and filtered pairs.
struct UsdPhysicsArticulation {
    std::string path;
    PhysxArticulationApi physx;
    std::optional<UsdPhysicsFilteredPairs> filtered_pairs;
    bool operator==(const UsdPhysicsArticulation&) const = default;

    /// Nothing unless `PhysicsArticulationRootAPI` is applied.
    static std::optional<UsdPhysicsArticulation> read(const UsdStage& stage, std::string_view prim,
                                                      UsdSchemaReadContext& context);
};

}  // namespace tarquen_usd_scene
