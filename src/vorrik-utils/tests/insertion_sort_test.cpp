/*
 * Tests the sort against std::sort, and that sorting by a key is stable.
 */
#include "vorrik_utils/insertion_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using vorrik_utils::insertion_sort;

TEST(InsertionSort, SortsAscending) {
    const std::vector<std::vector<int>> cases = {{}, {1}, {3, 1, 2}, {5, 4, 3, 2, 1}, {1, 2, 3}, {2, 2, 1}};
    // Each list is copied, as the cases are const and the sort works in place.
    for (std::vector<int> list : cases) {
        std::vector<int> expected = list;
        std::sort(expected.begin(), expected.end());
        insertion_sort(list);
        EXPECT_EQ(list, expected);
    }
}

TEST(InsertionSort, OrdersByKeyAndKeepsEqualKeysInOrder) {
    std::vector<std::pair<std::uint64_t, char>> list{{2, 'a'}, {0, 'b'}, {2, 'c'}, {1, 'd'}, {0, 'e'}};
    const std::vector<std::uint64_t> rank{3, 1, 0};  // orders 2 before 1 before 0
    // The key is looked up: first 2 gives 0, 1 gives 1 and 0 gives 3, so the 2s lead. The letters
    // show that a stays before c, and b before e.
    insertion_sort(list, [&](const auto& entry) { return rank[entry.first]; });
    EXPECT_EQ(list, (std::vector<std::pair<std::uint64_t, char>>{{2, 'a'}, {2, 'c'}, {1, 'd'}, {0, 'b'}, {0, 'e'}}));
}

}  // namespace
