/*
 * Checks how an articulation root is read together with its PhysX settings and filtered pairs. One
 * stage holds a prim with all three schemas, one without the PhysX schema and one with the PhysX
 * schema alone. Attributes are expected to count just where their schema is applied, and the
 * shared context must stay empty throughout.
 */
#include "memory_usd_stage.hpp"
#include "tarquen_usd_scene/schema/articulation.hpp"

#include <gtest/gtest.h>

namespace tarquen_usd_scene {
namespace {

// The second and third prims author attributes whose schema they do not apply, so a reader that
// went by attribute names alone would be caught.
const char* const stage_text = R"(
def Xform "Root" (
    prepend apiSchemas = ["PhysicsArticulationRootAPI", "PhysxArticulationAPI", "PhysicsFilteredPairsAPI"]
)
{
    bool physxArticulation:articulationEnabled = 0
    int physxArticulation:solverPositionIterationCount = 32
    float physxArticulation:solverVelocityIterationCount = 4
    double physxArticulation:sleepThreshold = 0.005
    float physxArticulation:stabilizationThreshold = 0.25
    bool physxArticulation:enabledSelfCollisions = 1
    rel physics:filteredPairs = [</B>, </A>, </C>]
}
def Xform "RootWithoutPhysx" (
    prepend apiSchemas = ["PhysicsArticulationRootAPI", "PhysicsFilteredPairsAPI"]
)
{
    bool physxArticulation:articulationEnabled = 0
    rel physics:filteredPairs
}
def Xform "PhysxOnly" (
    prepend apiSchemas = ["PhysxArticulationAPI"]
)
{
    bool physxArticulation:articulationEnabled = 0
    rel physics:filteredPairs = [</A>]
}
)";

TEST(Articulation, RootsWithTheirPhysxSettingsAndPairs) {
    const auto stage = testing::usd_stage_of(stage_text);
    UsdSchemaReadContext context;
    const auto root = UsdPhysicsArticulation::read(stage, "/Root", context);
    ASSERT_TRUE(root);
    PhysxArticulationApi physx;
    physx.articulation_enabled = false;
    physx.solver_position_iteration_count = 32;  // the velocity count, authored as a float, is absent
    // Authored as a double, so it compares exactly with the literal; 0.25 below is exact in float
    // too.
    physx.sleep_threshold = 0.005;
    physx.stabilization_threshold = 0.25;
    physx.enabled_self_collisions = true;
    // The pairs keep the authored order B, A, C and are not sorted.
    EXPECT_EQ(*root, (UsdPhysicsArticulation{"/Root", physx, UsdPhysicsFilteredPairs{{"/B", "/A", "/C"}}}));

    const auto bare = UsdPhysicsArticulation::read(stage, "/RootWithoutPhysx", context);
    ASSERT_TRUE(bare);
    // articulationEnabled = 0 is authored on this prim, but without PhysxArticulationAPI the
    // default settings stand.
    EXPECT_EQ(bare->physx, PhysxArticulationApi{});
    EXPECT_EQ(bare->filtered_pairs, UsdPhysicsFilteredPairs{});  // applied without targets: an empty list

    // PhysX settings do not make a prim an articulation root, and an authored filteredPairs
    // relationship does not stand in for its schema.
    EXPECT_FALSE(UsdPhysicsArticulation::read(stage, "/PhysxOnly", context));
    EXPECT_FALSE(UsdPhysicsFilteredPairsReader().read_api_schema(stage, "/PhysxOnly", context));
    EXPECT_TRUE(context.entries().empty());
}

}  // namespace
}  // namespace tarquen_usd_scene
