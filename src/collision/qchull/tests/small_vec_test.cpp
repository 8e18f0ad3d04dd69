/*
 * Pushes five values into a vector set up for two, then checks that removal keeps the order and
 * that a cleared vector takes new values.
 */
#include "qchull/small_vec.hpp"

#include <gtest/gtest.h>

#include <vector>

TEST(SmallVec, SpillsToHeapKeepingOrderAndErasesInOrder) {
    qchull::SmallVec<int, 2> values;
    for (int i = 0; i < 5; ++i) values.push_back(i);
    ASSERT_EQ(values.size(), 5u);
    values.remove(1);
    EXPECT_EQ(std::vector<int>(values.begin(), values.end()), (std::vector<int>{0, 2, 3, 4}));
    EXPECT_TRUE(values.contains(4));
    values.clear();
    EXPECT_TRUE(values.empty());
    values.push_back(9);
    EXPECT_EQ(values[0], 9);
}
