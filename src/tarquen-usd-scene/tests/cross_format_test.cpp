// The 30-link robot in every layer form gives the same records.

#include "test_support/usd/robot_usda.hpp"
#include "test_support/usd/zip_writer.hpp"
#include "memory_usd_stage.hpp"
#include "test_support/usd/crate_writer.hpp"
#include "test_support/usd/conversion_reads.hpp"

#include <gtest/gtest.h>

namespace tarquen_usd_scene {
namespace {

// Builds one robot as flat text, composed text, flat crate, composed crates and a zip package,
// then demands equal records and equal context entries from each.
TEST(CrossFormat, RobotRecordsAgreeInEveryLayerForm) {
    const auto robot = usd_fixtures::robot_usda(30);
    std::map<std::string, std::string> crate_set;
    // The root layer is put in first because a USDZ package opens its first file as the default
    // layer. Looping over the map alone would place the layers in name order.
    std::vector<usd_fixtures::ZipFile> package{{"robot.usda", usd_fixtures::usda_to_usdc(robot.composed.at("robot.usda"))}};
    for (const auto& [name, text] : robot.composed) {
        // The layers keep their .usda names although they now hold crate data, so the references
        // between them still resolve and the format has to be recognised by content. Explicit
        // writer options are passed here, while the package uses the defaults.
        crate_set[name] = usd_fixtures::usda_to_usdc(text, {7, true, usd_fixtures::FloatArrays::IntegerCoded});
        if (name != "robot.usda") package.push_back({name, usd_fixtures::usda_to_usdc(text)});
    }
    std::vector<std::pair<std::string, UsdStage>> forms;
    forms.emplace_back("flat usda", testing::usd_stage_in_memory({{"robot.usda", robot.flat}}, "robot.usda"));
    forms.emplace_back("composed usda", testing::usd_stage_in_memory(robot.composed, "robot.usda"));
    forms.emplace_back("flat usdc", testing::usd_stage_in_memory({{"robot.usdc", usd_fixtures::usda_to_usdc(robot.flat)}}, "robot.usdc"));
    forms.emplace_back("composed usdc", testing::usd_stage_in_memory(crate_set, "robot.usda"));
    forms.emplace_back("usdz", testing::usd_stage_in_memory({{"robot.usdz", usd_fixtures::zip_archive(package)}}, "robot.usdz"));
    // The flat text form is the reference, so no composition or binary decoding is involved in the
    // expected records.
    const auto expected = testing::read_all(forms.front().second);
    ASSERT_EQ(expected.prims.size(), forms.front().second.prims().size());
    std::size_t bodies = 0, joints = 0, geometries = 0;
    for (const auto& p : expected.prims) bodies += p.body.has_value(), joints += p.joint.has_value(), geometries += p.geometry.has_value();
    // Fixed counts guard against agreement on too little: without them, readers that found nothing
    // in any form would still match. A tree of 30 links has 29 joints, and there are two
    // geometries for each link.
    EXPECT_EQ(bodies, 30u);
    EXPECT_EQ(joints, 29u);
    EXPECT_EQ(geometries, 60u);
    ASSERT_TRUE(expected.scene.physics_scene);
    for (const auto& [name, stage] : forms) {
        const auto records = testing::read_all(stage);
        EXPECT_EQ(records.scene, expected.scene) << name;
        EXPECT_EQ(records.scene_context, expected.scene_context) << name;
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(records.prims.size(), expected.prims.size()) << name;
        for (std::size_t i = 0; i < records.prims.size(); ++i) EXPECT_EQ(records.prims[i], expected.prims[i]) << name << " " << expected.prims[i].path;
    }
}

}  // namespace
}  // namespace tarquen_usd_scene
