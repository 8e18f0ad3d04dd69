/*
 * Checks how colliders and physics materials are read from one in-memory stage. The collider test
 * covers which schemas make a prim a collider, what is filled in when nothing is authored and
 * which approximation tokens fail with UsdError. The material test covers the two material schemas
 * alone, together and missing, and then the entries left in the context.
 */
#include "memory_usd_stage.hpp"
#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/schema/collision.hpp"

#include <gtest/gtest.h>

namespace tarquen_usd_scene {
namespace {

using A = UsdCollisionApproximation;

// The prims differ mainly in which schemas they apply, so each expectation can be traced to the
// presence of a schema or to a single authored attribute.
const char* const colliders = R"(
def Mesh "MeshOnly" (
    prepend apiSchemas = ["PhysicsMeshCollisionAPI"]
)
{
    uniform token physics:approximation = "convexDecomposition"
}
def Cube "CollisionOnly" (
    prepend apiSchemas = ["PhysicsCollisionAPI"]
)
{
    float physxCollider:contactOffset = 0.02
}
def Cube "Disabled" (
    prepend apiSchemas = ["PhysicsCollisionAPI", "PhysicsMeshCollisionAPI"]
)
{
    bool physics:collisionEnabled = 0
}
def Mesh "Sdf" (
    prepend apiSchemas = ["PhysicsMeshCollisionAPI"]
)
{
    string physics:approximation = "sdf"
}
def Mesh "Upper" (
    prepend apiSchemas = ["PhysicsMeshCollisionAPI"]
)
{
    token physics:approximation = "SDF"
}
def Mesh "Lower" (
    prepend apiSchemas = ["PhysicsMeshCollisionAPI"]
)
{
    token physics:approximation = "convexhull"
}
def Cube "NoSchema"
{
    float physxCollider:contactOffset = 0.02
    float physxCollider:restOffset = 0.01
}
def Material "PhysxOnly" (
    prepend apiSchemas = ["PhysxMaterialAPI"]
)
{
    uniform token physxMaterial:frictionCombineMode = "max"
    uniform token physxMaterial:dampingCombineMode = "min"
    float physxMaterial:compliantContactStiffness = 100
    bool physxMaterial:compliantContactAccelerationSpring = 1
    float physics:dynamicFriction = 0.5
}
def Material "Both" (
    prepend apiSchemas = ["PhysicsMaterialAPI", "PhysxMaterialAPI"]
)
{
    float physics:dynamicFriction = 0
    float physics:staticFriction = 0.7
    float physics:restitution = 0.1
    float physics:density = 1000
    uniform token physxMaterial:restitutionCombineMode = "average"
    float physxMaterial:compliantContactDamping = 5
}
def Material "Neither"
{
    float physics:dynamicFriction = 0.5
}
)";

TEST(Collision, SchemasAndApproximations) {
    const auto stage = testing::usd_stage_of(colliders);
    UsdSchemaReadContext context;
    struct Case {
        const char* prim;
        // An empty optional means the field must be absent from the record, which is different
        // from false.
        std::optional<bool> enabled;
        std::optional<A> approximation;
        std::optional<double> contact_offset;
    };
    // PhysicsCollisionAPI brings collision_enabled, true unless authored, and
    // PhysicsMeshCollisionAPI brings the approximation, None unless authored. A prim with one of
    // them lacks the other's field. /Sdf authors its token as a string and is still accepted, and
    // the contact offset is a float, hence the cast of 0.02.
    const std::vector<Case> cases = {
        {"/MeshOnly", std::nullopt, A::ConvexDecomposition, std::nullopt},
        {"/CollisionOnly", true, std::nullopt, static_cast<float>(0.02)},
        {"/Disabled", false, A::None, std::nullopt},
        {"/Sdf", std::nullopt, A::Sdf, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto collision = UsdPhysicsCollision::read(stage, c.prim, context);
        ASSERT_TRUE(collision) << c.prim;
        EXPECT_EQ(collision->collision_enabled, c.enabled) << c.prim;
        EXPECT_EQ(collision->approximation, c.approximation) << c.prim;
        EXPECT_EQ(collision->contact_offset, c.contact_offset) << c.prim;
        // None of these prims applies PhysicsMassAPI, so no nested mass may appear.
        EXPECT_FALSE(collision->mass) << c.prim;
    }
    // Collider attributes alone do not make a collider, and the restOffset authored here must not
    // be recorded for a prim that is turned down.
    EXPECT_FALSE(UsdPhysicsCollision::read(stage, "/NoSchema", context));
    EXPECT_TRUE(context.entries().empty());
    // Token matching is case-sensitive: "sdf" passes above while "SDF" fails. A wrong token throws
    // instead of falling back to a default.
    for (const auto& [prim, token] : std::vector<std::pair<std::string, std::string>>{{"/Upper", "SDF"}, {"/Lower", "convexhull"}}) {
        try {
            UsdPhysicsCollision::read(stage, prim, context);
            // Reached only if the read did not throw; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << prim;
        } catch (const UsdError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "invalid PhysicsMeshCollisionAPI physics:approximation token \"" + token + "\" on " + prim);
        }
    }
}

// Either material schema is enough to give a record, and each half of the record is filled from
// its own schema.
TEST(Collision, PhysicsMaterials) {
    const auto stage = testing::usd_stage_of(colliders);
    UsdSchemaReadContext context;
    const auto physx_only = UsdPhysicsMaterial::read(stage, "/PhysxOnly", context);
    ASSERT_TRUE(physx_only);
    // dynamicFriction = 0.5 is authored here, but PhysicsMaterialAPI is not applied, so this half
    // stays at its defaults.
    EXPECT_EQ(physx_only->physics, UsdPhysicsMaterialApi{});
    // Stiffness and the acceleration spring are authored and the damping between them is not,
    // hence the empty middle field.
    EXPECT_EQ(physx_only->physx, (PhysxMaterialApi{100.0, std::nullopt, true}));
    const auto both = UsdPhysicsMaterial::read(stage, "/Both", context);
    ASSERT_TRUE(both);
    // A zero friction is kept as a value, not treated as unset. 0.7 and 0.1 are not exact in float
    // and need the cast, while 0 and 1000 are exact.
    EXPECT_EQ(both->physics, (UsdPhysicsMaterialApi{0.0, static_cast<float>(0.7), static_cast<float>(0.1), 1000.0}));
    EXPECT_EQ(both->physx.compliant_contact_damping, 5.0);
    EXPECT_FALSE(UsdPhysicsMaterial::read(stage, "/Neither", context));
    std::vector<std::string> recorded;
    for (const auto& e : context.entries()) recorded.push_back(e.prim_path + " " + e.schema + " " + e.attribute);
    // The context gathers entries across all three reads, so they appear in read order and need
    // the prim path to tell them apart. The combine modes are recorded; the friction and compliant
    // contact values, which have fields, are not.
    EXPECT_EQ(recorded, (std::vector<std::string>{"/PhysxOnly PhysxMaterialAPI physxMaterial:frictionCombineMode",
                                                  "/PhysxOnly PhysxMaterialAPI physxMaterial:dampingCombineMode",
                                                  "/Both PhysxMaterialAPI physxMaterial:restitutionCombineMode"}));
}

}  // namespace
}  // namespace tarquen_usd_scene
