/*
 * Checks that make_room reserves an eighth more than the count asked for, and only if the capacity
 * falls short.
 */
#include "vorrik_utils/mem/room.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MakeRoom, GrowsByAnEighthBeyondTheCountAndNeverShrinks) {
    std::vector<int> list;
    vorrik_utils::mem::make_room(list, 80);
    // 80 + 80 / 8 = 90.
    EXPECT_EQ(list.capacity(), 90u);
    list.assign(5, 1);
    vorrik_utils::mem::make_room(list, 40);
    EXPECT_EQ(list.capacity(), 90u);
    EXPECT_EQ(list, std::vector<int>(5, 1));
    vorrik_utils::mem::make_room(list, 91);
    // The eighth is rounded down: 91 + 11 = 102.
    EXPECT_EQ(list.capacity(), 102u);
}

}  // namespace
