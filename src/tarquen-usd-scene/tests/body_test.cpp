/*
 * Checks how rigid bodies are read from a stage, with attention to when a mass attribute counts as
 * present. Each test parses the same text, reads single prims through UsdPhysicsBody::read and
 * looks at both the returned record and the entries gathered in the context. Those entries name
 * attributes found on a prim, and their order is part of what is tested.
 */
#include "memory_usd_stage.hpp"
#include "tarquen_usd_scene/schema/body.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarquen_usd_scene {
namespace {

// MassOnly and NoPhysx each lack one schema, Zeros, Odd and InfiniteCentre probe mass values, and
// Full authors many attributes at once to fix the recording order.
const char* const bodies = R"(
def Xform "MassOnly" (
    prepend apiSchemas = ["PhysicsMassAPI", "PhysxRigidBodyAPI"]
)
{
    float physics:mass = 2
    bool physxRigidBody:disableGravity = 1
}
def Xform "Zeros" (
    prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysicsMassAPI"]
)
{
    float physics:mass = 0
    float physics:density = 0
    point3f physics:centerOfMass = (0, 0, 0)
    float3 physics:diagonalInertia = (0, 0, 0)
    quatf physics:principalAxes = (0, 0, 0, 0)
    int physics:kinematicEnabled = 1
}
def Xform "Odd" (
    prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysicsMassAPI"]
)
{
    float physics:mass = -1
    float physics:density = nan
    point3f physics:centerOfMass = (0, inf, 0)
    float3 physics:diagonalInertia = (0, 0, 1e-9)
    quatf physics:principalAxes = (0, 0, 0, 1)
    bool physics:kinematicEnabled = 1
}
def Xform "InfiniteCentre" (
    prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysicsMassAPI"]
)
{
    point3f physics:centerOfMass = (-inf, -inf, -inf)
    string physics:mass = "heavy"
}
def Xform "Full" (
    prepend apiSchemas = ["PhysicsRigidBodyAPI", "PhysxRigidBodyAPI", "PhysicsCollisionAPI", "PhysicsMassAPI", "PhysicsArticulationRootAPI", "PhysicsFilteredPairsAPI"]
)
{
    bool physics:startsAsleep = 0
    vector3f physics:angularVelocity = (0, 0, 1)
    float physxRigidBody:cfmScale = 1
    float physxRigidBody:linearDamping = 1
    float physxRigidBody:angularDamping = 1
    float physxRigidBody:maxLinearVelocity = 1
    float physxRigidBody:maxAngularVelocity = 1
    float physxRigidBody:sleepThreshold = 1
    float physxRigidBody:stabilizationThreshold = 1
    float physxRigidBody:maxDepenetrationVelocity = 1
    float physxRigidBody:maxContactImpulse = 1
    int physxRigidBody:solverPositionIterationCount = 1
    int physxRigidBody:solverVelocityIterationCount = 1
    bool physxRigidBody:enableCCD = 1
    bool physxRigidBody:enableSpeculativeCCD = 1
    bool physxRigidBody:retainAccelerations = 1
    bool physxRigidBody:enableGyroscopicForces = 1
    bool physxRigidBody:solveContact = 1
    int physxRigidBody:lockedPosAxis = 1
    int physxRigidBody:lockedRotAxis = 1
    float physxRigidBody:contactSlopCoefficient = 1
    bool physxRigidBody:disableGravity = 1
    float physxCollider:restOffset = 0.1
    float physics:mass = 3
    rel physics:filteredPairs = [</Odd>]
}
def Xform "NoPhysx" (
    prepend apiSchemas = ["PhysicsRigidBodyAPI"]
)
{
    bool physxRigidBody:disableGravity = 1
    float physxRigidBody:cfmScale = 1
}
)";

// A prim without PhysicsRigidBodyAPI gives no body, even with mass and PhysX body attributes
// authored, and leaves no trace in the context.
TEST(Body, OnlyRigidBodiesReadAndNothingIsRecordedForOthers) {
    const auto stage = testing::usd_stage_of(bodies);
    UsdSchemaReadContext context;
    EXPECT_FALSE(UsdPhysicsBody::exists(stage, "/MassOnly"));
    EXPECT_FALSE(UsdPhysicsBody::read(stage, "/MassOnly", context));
    EXPECT_TRUE(context.entries().empty());
    const auto plain = UsdPhysicsBody::read(stage, "/NoPhysx", context);
    ASSERT_TRUE(plain);
    // NoPhysx authors disableGravity and cfmScale without applying PhysxRigidBodyAPI, so the
    // result equals a default body and cfmScale is not recorded either.
    EXPECT_EQ(*plain, UsdPhysicsBody{});
    EXPECT_TRUE(context.entries().empty());
}

TEST(Body, MassPresenceRules) {
    const auto stage = testing::usd_stage_of(bodies);
    UsdSchemaReadContext context;
    const auto zeros = UsdPhysicsBody::read(stage, "/Zeros", context);
    ASSERT_TRUE(zeros && zeros->mass);
    // Zero mass, density, inertia and principal axes all read as unset. The centre of mass is the
    // exception, since the origin is a meaningful position.
    UsdPhysicsMass expected_zeros;
    expected_zeros.center_of_mass = std::array<double, 3>{0, 0, 0};
    EXPECT_EQ(*zeros->mass, expected_zeros);
    EXPECT_FALSE(zeros->kinematic_enabled);  // an integer is no boolean

    const auto odd = UsdPhysicsBody::read(stage, "/Odd", context);
    ASSERT_TRUE(odd && odd->mass);
    // A negative mass is passed on as authored; unlike zero, it does not read as unset.
    EXPECT_EQ(odd->mass->mass, -1.0);
    ASSERT_TRUE(odd->mass->density);
    // NaN never equals itself, so the density needs isnan instead of an equality check.
    EXPECT_TRUE(std::isnan(*odd->mass->density));
    // One infinite component, here the y in (0, inf, 0), is enough to drop the whole centre.
    EXPECT_FALSE(odd->mass->center_of_mass);
    // A single nonzero component keeps the whole inertia, zeros included. The attribute is a
    // float3, so the expected number has to pass through float: 1e-9 as a double would not compare
    // equal.
    EXPECT_EQ(odd->mass->diagonal_inertia, (std::array<double, 3>{0, 0, static_cast<float>(1e-9)}));
    // Components stay in authored order, with the 1 last.
    EXPECT_EQ(odd->mass->principal_axes, (std::array<double, 4>{0, 0, 0, 1}));
    EXPECT_EQ(odd->kinematic_enabled, true);

    const auto infinite = UsdPhysicsBody::read(stage, "/InfiniteCentre", context);
    ASSERT_TRUE(infinite && infinite->mass);
    // The centre is infinite in all components and the mass is a string, so neither is taken and a
    // default mass record remains. The record itself still exists because PhysicsMassAPI is
    // applied.
    EXPECT_EQ(*infinite->mass, UsdPhysicsMass{});
    EXPECT_TRUE(context.entries().empty());
}

// Pins the exact sequence of entries from one read, then the records nested inside the body.
TEST(Body, RecordingOrderAndContainedRecords) {
    const auto stage = testing::usd_stage_of(bodies);
    UsdSchemaReadContext context;
    const auto full = UsdPhysicsBody::read(stage, "/Full", context);
    ASSERT_TRUE(full);
    std::vector<std::string> recorded;
    for (const auto& entry : context.entries()) {
        EXPECT_EQ(entry.prim_path, "/Full");
        recorded.push_back(entry.schema + " " + entry.attribute);
    }
    // The full list has 22 entries: 2 from the rigid body schema, 19 from the PhysX schema and 1
    // from the collider.
    std::vector<std::string> expected = {"PhysicsRigidBodyAPI physics:startsAsleep", "PhysicsRigidBodyAPI physics:angularVelocity"};
    // cfmScale is authored first among the PhysX attributes but expected last, so the order comes
    // from the reader and not from the layer.
    for (const char* name : {"linearDamping", "angularDamping", "maxLinearVelocity", "maxAngularVelocity", "sleepThreshold",
                             "stabilizationThreshold", "maxDepenetrationVelocity", "maxContactImpulse",
                             "solverPositionIterationCount", "solverVelocityIterationCount", "enableCCD",
                             "enableSpeculativeCCD", "retainAccelerations", "enableGyroscopicForces", "solveContact",
                             "lockedPosAxis", "lockedRotAxis", "contactSlopCoefficient", "cfmScale"})
        expected.push_back(std::string("PhysxRigidBodyAPI physxRigidBody:") + name);
    // The collider's entry follows the body's own, and carries this schema label on a prim that
    // does not apply a PhysX collision schema.
    expected.push_back("LegacyPhysxColliderAttrs physxCollider:restOffset");
    EXPECT_EQ(recorded, expected);
    // disableGravity is authored on the same schema but lands in the record, which is why it is
    // absent from the list above.
    EXPECT_EQ(full->disable_gravity, true);
    ASSERT_TRUE(full->collision && full->mass);
    EXPECT_EQ(full->collision->mass, full->mass);  // the same mass in both places
    // Not authored on this prim, so true is the default that comes with PhysicsCollisionAPI.
    EXPECT_EQ(full->collision->collision_enabled, true);
    EXPECT_EQ(full->filtered_pairs, UsdPhysicsFilteredPairs{{"/Odd"}});
    ASSERT_TRUE(full->articulation);
    EXPECT_EQ(full->articulation->path, "/Full");
}

}  // namespace
}  // namespace tarquen_usd_scene
