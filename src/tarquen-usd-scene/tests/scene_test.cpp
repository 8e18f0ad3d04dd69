/*
 * Checks the scene-wide data gathered from a stage: default prim, root prims, up axis, units, the
 * physics scene and the articulation roots. The tests compare whole result structures, and then
 * look at the context, where the reads leave a note of authored attributes they do not support.
 */
#include "memory_usd_stage.hpp"
#include "tarquen_usd_scene/schema/scene.hpp"

#include <gtest/gtest.h>

namespace tarquen_usd_scene {
namespace {

// Second comes after Scene and also authors enableCCD, which shows whether later scenes leak into
// the result. maxBiasCoefficient is declared without a value, so it must not be recorded, and
// NoPhysx authors a PhysX attribute without applying the API.
const char* const scenes = R"((
    defaultPrim = "World"
    upAxis = "Z"
    metersPerUnit = 0.01
)
def Xform "World" (
    prepend apiSchemas = ["PhysicsArticulationRootAPI"]
)
{
    def PhysicsScene "Scene" (
        prepend apiSchemas = ["PhysxSceneAPI"]
    )
    {
        vector3f physics:gravityDirection = (0, 0, -1)
        float physics:gravityMagnitude = 981
        uniform token physxScene:solverType = "TGS"
        bool physxScene:enableCCD = 1
        uint physxScene:timeStepsPerSecond = 120
        float physxScene:maxBiasCoefficient
    }
    def PhysicsScene "Second" (
        prepend apiSchemas = ["PhysxSceneAPI"]
    )
    {
        bool physxScene:enableCCD = 1
    }
    def Xform "Body" (
        prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysicsArticulationRootAPI"]
    )
    {
    }
    def PhysicsFixedJoint "Joint" (
        prepend apiSchemas = ["PhysicsArticulationRootAPI"]
    )
    {
    }
}
def Xform "Env" (
    prepend apiSchemas = ["PhysicsArticulationRootAPI"]
)
{
    def PhysicsScene "NoPhysx"
    {
        int3 physics:gravityDirection = (0, 0, -1)
        float physxScene:timeStepsPerSecond = 60
    }
}
)";

TEST(Scene, SceneDataFromOnePass) {
    const auto stage = testing::usd_stage_of(scenes);
    UsdSchemaReadContext context;
    const auto data = UsdSceneData::read(stage, context);
    UsdSceneData expected;
    expected.default_prim = "/World";
    expected.root_prims = {"/World", "/Env"};
    expected.up_axis = std::string(1, 'Z');
    expected.meters_per_unit = 0.01;
    expected.physics_scene = UsdPhysicsScene{std::array<double, 3>{0, 0, -1}, 981.0, 120.0};
    expected.physics_scene_path = "/World/Scene";
    // Body and Joint apply the articulation root API too, but both lie below /World and get no
    // entry of their own. Fields other than the path must keep their defaults for the comparison
    // to hold.
    expected.articulations.resize(2);
    expected.articulations[0].path = "/World";
    expected.articulations[1].path = "/Env";
    EXPECT_EQ(data, expected);
    // The first scene only, in the order of the attribute table (solverType is
    // tested before enableCCD there).
    std::vector<std::string> recorded;
    for (const auto& e : context.entries()) recorded.push_back(e.prim_path + " " + e.schema + " " + e.attribute);
    EXPECT_EQ(recorded, (std::vector<std::string>{"/World/Scene PhysxSceneAPI physxScene:solverType",
                                                  "/World/Scene PhysxSceneAPI physxScene:enableCCD"}));
}

TEST(Scene, PhysicsSceneReads) {
    const auto stage = testing::usd_stage_of(scenes);
    UsdSchemaReadContext context;
    // Without the PhysX API no step rate, and integers are no gravity direction.
    EXPECT_EQ(UsdPhysicsScene::read(stage, "/Env/NoPhysx", context), UsdPhysicsScene{});
    // /World is an Xform, so there is no result at all, unlike NoPhysx, which is a physics scene
    // and yields one with its fields unset.
    EXPECT_FALSE(UsdPhysicsScene::read(stage, "/World", context));
    EXPECT_TRUE(context.entries().empty());
    EXPECT_FALSE(scene_api(stage, "/Env/NoPhysx", context));
    // A stage without a physics scene leaves both the scene and its path empty, while the up axis
    // falls back to Y.
    const auto empty = UsdSceneData::read(testing::usd_stage_of("def Xform \"A\" {}\n"), context);
    EXPECT_FALSE(empty.physics_scene);
    EXPECT_FALSE(empty.physics_scene_path);
    EXPECT_EQ(empty.up_axis, "Y");
    EXPECT_EQ(empty.root_prims, std::vector<std::string>{"/A"});
}

}  // namespace
}  // namespace tarquen_usd_scene
