#include "tarquen_scene_descriptor/tools/conv.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tarquen_scene_descriptor::tools::conv;

TEST(Grouping, ConsecutiveGroupsInOrder) {
    const std::vector<float> values{1, 2, 3, 4, 5, 6};
    const auto vectors = group_to_vec3(std::span<const float>(values));
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[0], Eigen::Vector3f(1, 2, 3));
    EXPECT_EQ(vectors[1], Eigen::Vector3f(4, 5, 6));
    EXPECT_TRUE(group_to_vec2(std::span<const float>()).empty());

    const std::vector<std::uint16_t> wide{0, 1, 2, 2, 3, 0};
    std::vector<std::uint32_t> indices(wide.begin(), wide.end());
    const auto triangles = group_to_vec3(std::span<const std::uint32_t>(indices));
    EXPECT_EQ(triangles[1], (Eigen::Matrix<std::uint32_t, 3, 1>(2, 3, 0)));
}

TEST(Grouping, ListNotSplittingIntoGroupsIsAnError) {
    const std::vector<float> seven(7, 1.0f);
    try {
        group_to_vec3(std::span<const float>(seven));
        FAIL();
    } catch (const GroupingError& e) {
        EXPECT_STREQ(e.what(), "a list of 7 values does not split into groups of 3");
    }
}

}  // namespace
