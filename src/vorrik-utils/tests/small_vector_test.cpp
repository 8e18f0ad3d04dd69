/*
 * Exercises a vector that keeps a fixed number of elements inside itself and moves them to the
 * heap when one more is added. The tests cross that border on purpose, since copying, moving and
 * removing have to give the same results on both sides of it. Besides order and size they check
 * that access is bounded and that elements owning memory survive these operations.
 */
#include "vorrik_utils/small_vector.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vorrik_utils::SmallVector;

std::vector<int> items(const SmallVector<int, 4>& list) { return {list.begin(), list.end()}; }

TEST(SmallVector, StaysInlineUpToItsRoomThenSpillsKeepingOrder) {
    SmallVector<int, 4> list;
    for (int i = 0; i < 4; ++i) list.push_back(i);
    EXPECT_TRUE(list.is_inline());
    // The fifth element exceeds the inline room of four, so all elements move to storage for
    // eight.
    list.push_back(4);
    EXPECT_FALSE(list.is_inline());
    EXPECT_EQ(items(list), (std::vector<int>{0, 1, 2, 3, 4}));
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.capacity(), 8u);  // clearing keeps the storage
}

TEST(SmallVector, CopiesAndMovesCarryTheElements) {
    // Three elements stay inline and nine spill, so both kinds of storage are copied and moved.
    for (int count : {3, 9}) {
        SmallVector<int, 4> list;
        for (int i = 0; i < count; ++i) list.push_back(i * 10);
        SmallVector<int, 4> copy = list;
        SmallVector<int, 4> moved = std::move(list);
        EXPECT_EQ(items(copy), items(moved));
        EXPECT_EQ(moved.size(), static_cast<std::size_t>(count));
        EXPECT_TRUE(list.empty());
        // Assigns over a list that already holds elements, which must be replaced and not added
        // to.
        copy = moved;
        EXPECT_EQ(items(copy), items(moved));
    }
}

TEST(SmallVector, RemovalsAndRetain) {
    SmallVector<int, 4> list;
    for (int i = 0; i < 6; ++i) list.push_back(i);
    // The last element fills the gap, so 5 lands at position 1 and the order changes. remove()
    // below shifts the later elements down instead and keeps the order.
    EXPECT_EQ(list.swap_remove(1), 1);
    EXPECT_EQ(items(list), (std::vector<int>{0, 5, 2, 3, 4}));
    list.retain([](int value) { return value % 2 == 0; });
    EXPECT_EQ(items(list), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(list.remove(0), 0);
    EXPECT_EQ(items(list), (std::vector<int>{2, 4}));
}

TEST(SmallVector, SpillsToHeapKeepingOrderAndErasesInOrder) {
    SmallVector<int, 2> values;
    for (int i = 0; i < 5; ++i) values.push_back(i);
    ASSERT_EQ(values.size(), 5u);
    values.remove(1);
    EXPECT_EQ(std::vector<int>(values.begin(), values.end()), (std::vector<int>{0, 2, 3, 4}));
    EXPECT_TRUE(values.contains(4));
    values.clear();
    EXPECT_TRUE(values.empty());
    // A list that has spilled and been cleared must take new elements from position 0 again.
    values.push_back(9);
    EXPECT_EQ(values[0], 9);
}

TEST(SmallVector, IndexOutOfRangeIsAPanic) {
    SmallVector<int, 4> list;
    list.push_back(1);
    // Position 1 lies within the inline room but past the single element, so the bound is the size
    // and not the capacity.
    EXPECT_THROW(list[1], vorrik_utils::Panic);
}

}  // namespace

namespace {

TEST(SmallVector, OwnsElementsWithResources) {
    vorrik_utils::SmallVector<std::string, 2> list;
    // Forty characters exceed the small-string buffer of the common standard libraries, so each
    // element owns heap memory and a faulty copy or a double release can show up.
    for (int i = 0; i < 5; ++i) list.push_back(std::string(40, static_cast<char>('a' + i)));
    auto copy = list;
    EXPECT_EQ(copy.swap_remove(0), std::string(40, 'a'));
    EXPECT_EQ(copy[0], std::string(40, 'e'));
    EXPECT_EQ(list[0], std::string(40, 'a'));
    // The source still has all five strings, as the swap_remove above touched only the copy.
    list.retain([](const std::string& s) { return s[0] != 'b'; });
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1], std::string(40, 'c'));
}

}  // namespace
