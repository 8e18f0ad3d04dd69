/*
 * Checks how the repeated drive and limit schemas on a joint are listed. The readers pick
 * instances out of the prim's applied schema names, then read the attributes carrying that
 * instance's name. One test covers order and missing values, the other an empty instance name,
 * which throws UsdError.
 */
#include "memory_usd_stage.hpp"
#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/schema/drive.hpp"

#include <gtest/gtest.h>

namespace tarquen_usd_scene {
namespace {

// Joint mixes drive and limit instances and also lists PhysicsDriveAPI with no instance part.
const char* const stage_text = R"(
def PhysicsRevoluteJoint "Joint" (
    prepend apiSchemas = ["PhysicsDriveAPI:angular", "PhysicsLimitAPI:rotX", "PhysicsDriveAPI", "PhysicsDriveAPI:linear"]
)
{
    uniform token drive:angular:physics:type = "force"
    float drive:angular:physics:maxForce = 100
    float drive:angular:physics:targetPosition = 0.5
    float drive:angular:physics:targetVelocity = 1.5
    float drive:angular:physics:damping = 10
    float drive:angular:physics:stiffness = 1000
    float drive:linear:physics:damping = 2
    string drive:linear:physics:stiffness = "stiff"
    float limit:rotX:physics:low = 30
    float limit:rotX:physics:high = -30
}
def PhysicsFixedJoint "Plain"
{
}
def PhysicsFixedJoint "Empty" (
    prepend apiSchemas = ["PhysicsLimitAPI:x", "PhysicsDriveAPI:"]
)
{
}
)";

TEST(Drives, InstancesInAppliedOrderAsAuthored) {
    const auto stage = testing::usd_stage_of(stage_text);
    const auto drives = read_drive_apis(stage, "/Joint");
    // Two drives come from four applied names: the limit belongs to the other reader, and the bare
    // PhysicsDriveAPI has no colon and is skipped.
    EXPECT_EQ(drives, (std::vector<UsdPhysicsDriveApi>{
                          {"angular", "force", 100.0, 0.5, 1.5, 10.0, 1000.0},
                          // Only damping: the stiffness text is of the wrong kind.
                          {"linear", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 2.0, std::nullopt},
                      }));
    // Low above high is kept as authored.
    EXPECT_EQ(read_limit_apis(stage, "/Joint"), (std::vector<UsdPhysicsLimitApi>{{"rotX", 30.0, -30.0}}));
    EXPECT_TRUE(read_drive_apis(stage, "/Plain").empty());
    EXPECT_TRUE(read_limit_apis(stage, "/Plain").empty());
}

// A trailing colon with nothing after it is an error, unlike the bare name above.
TEST(Drives, EmptyInstanceNameFailsTheList) {
    const auto stage = testing::usd_stage_of(stage_text);
    try {
        read_drive_apis(stage, "/Empty");
        ADD_FAILURE();
    } catch (const UsdError& e) {
        EXPECT_EQ(std::string(e.what()), "multiple-apply API schema PhysicsDriveAPI: on prim /Empty has empty instance name");
    }
    // The limit reader is not disturbed by the faulty drive name, and instance x counts although
    // neither low nor high is authored.
    EXPECT_EQ(read_limit_apis(stage, "/Empty").size(), 1u);
}

}  // namespace
}  // namespace tarquen_usd_scene
