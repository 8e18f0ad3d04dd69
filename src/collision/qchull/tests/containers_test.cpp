/*
 * Checks the two containers under the hull: the slab, whose keys stop working once their entry is
 * removed, and the small vector, which must keep its order while growing and erasing.
 */
#include "qchull/keys.hpp"
#include "qchull/slab.hpp"
#include "qchull/small_vec.hpp"

#include <vorrik_utils/error.hpp>

#include <gtest/gtest.h>

#include <string>

using qchull::keys::FaceKey;
using Slab = qchull::slab::Slab<FaceKey, std::string>;

TEST(Slab, KeysCarryIndexAndGeneration) {
    Slab slab(4);
    const FaceKey a = slab.insert("a");
    const FaceKey b = slab.insert("b");
    // The upper 32 bits hold the generation, starting at 1, and the lower 32 the slot index.
    EXPECT_EQ(a.value, (1ull << 32) | 0u);
    EXPECT_EQ(b.value, (1ull << 32) | 1u);
    EXPECT_EQ(*slab.get(b), "b");
    EXPECT_EQ(slab.size(), 2u);
}

TEST(Slab, RemovedKeysGoStaleAndLatestVacancyIsReusedFirst) {
    Slab slab;
    const FaceKey a = slab.insert("a");
    const FaceKey b = slab.insert("b");
    slab.insert("c");
    EXPECT_TRUE(slab.remove(a));
    EXPECT_TRUE(slab.remove(b));
    EXPECT_FALSE(slab.remove(b));
    EXPECT_EQ(slab.get(a), nullptr);
    EXPECT_EQ(slab.size(), 1u);

    // Slot 1 was vacated last and is handed out first, now with generation 2, so the old key b no
    // longer matches it.
    const FaceKey reused_b = slab.insert("d");
    EXPECT_EQ(reused_b.value, (2ull << 32) | 1u);
    const FaceKey reused_a = slab.insert("e");
    EXPECT_EQ(reused_a.value, (2ull << 32) | 0u);
    EXPECT_EQ(slab.get(b), nullptr);
    EXPECT_EQ(*slab.get(reused_b), "d");
    // With both vacancies used up the slab grows: the new slot 3 starts at generation 1.
    const FaceKey appended = slab.insert("f");
    EXPECT_EQ(appended.value, (1ull << 32) | 3u);
}

TEST(Slab, ScanVisitsOccupiedSlotsInIndexOrder) {
    Slab slab;
    slab.insert("a");
    const FaceKey b = slab.insert("b");
    slab.insert("c");
    slab.remove(b);
    ASSERT_EQ(slab.slot_count(), 3u);
    EXPECT_TRUE(slab.key_at(0).has_value());
    EXPECT_FALSE(slab.key_at(1).has_value());
    EXPECT_EQ(*slab.get(*slab.key_at(2)), "c");
    // An index beyond the last slot gives null just as a stale generation does.
    EXPECT_EQ(slab.get(FaceKey{(1ull << 32) | 7u}), nullptr);
}

TEST(SmallVec, SpillsToHeapKeepingOrderAndErasesInOrder) {
    qchull::SmallVec<int, 2> values;
    // Five values exceed the template argument 2, so the sequence has to survive the move out of
    // the inline storage.
    for (int i = 0; i < 5; ++i) values.push_back(i);
    ASSERT_EQ(values.size(), 5u);
    values.erase_at(1);
    EXPECT_EQ(std::vector<int>(values.begin(), values.end()), (std::vector<int>{0, 2, 3, 4}));
    EXPECT_TRUE(values.contains(4));
    values.clear();
    EXPECT_TRUE(values.empty());
    values.push_back(9);
    EXPECT_EQ(values[0], 9);
}
