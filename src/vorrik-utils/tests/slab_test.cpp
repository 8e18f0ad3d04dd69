/*
 * Exercises a slot container whose keys pair a slot index with a generation, so that a key kept
 * after its element is gone no longer resolves. Inserting fills vacant slots before adding new
 * ones, and emptying a slot raises its generation. The tests spell out the expected keys in full,
 * which fixes both the order of reuse and the generation counts. Resetting, moving, copying and
 * record-typed keys are held to the same rules.
 */
#include "vorrik_utils/slab.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Slab = vorrik_utils::Slab<std::uint64_t, int>;

// The generation takes the upper 32 bits and the index the lower 32, so key(1, 1) is 4294967297.
// The index must stay below 2^32 or it would run into the generation.
constexpr std::uint64_t key(std::uint64_t index, std::uint64_t generation) { return (generation << 32) | index; }

// Collects the occupied slots in the order for_each visits them, which the tests expect to be
// index order.
std::vector<std::pair<std::uint64_t, int>> contents(const Slab& slab) {
    std::vector<std::pair<std::uint64_t, int>> out;
    slab.for_each([&](std::uint64_t k, int v) { out.emplace_back(k, v); });
    return out;
}

TEST(Slab, NewSlotsGetGenerationOne) {
    Slab slab = Slab::with_capacity(4);
    EXPECT_TRUE(slab.empty());
    EXPECT_EQ(slab.insert(10), key(0, 1));
    EXPECT_EQ(slab.insert(11), key(1, 1));
    EXPECT_EQ(slab.size(), 2u);
    EXPECT_EQ(*slab.get(key(1, 1)), 11);
}

TEST(Slab, LookupNeedsIndexOccupancyAndGeneration) {
    Slab slab;
    slab.insert(10);
    slab.insert(11);
    slab.remove(key(1, 1));
    // The keys miss for different reasons: indices 2 and 7 were never filled, generations 2 and 0
    // do not match slot 0, and slot 1 has been emptied.
    for (std::uint64_t k : {key(2, 1), key(0, 2), key(0, 0), key(1, 1), key(7, 1)}) {
        EXPECT_EQ(slab.get(k), nullptr) << k;
    }
    EXPECT_TRUE(slab.contains(key(0, 1)));
}

TEST(Slab, MostRecentlyEmptiedSlotIsReusedFirstWithRaisedGeneration) {
    Slab slab;
    for (int v : {10, 11, 12}) slab.insert(v);
    EXPECT_TRUE(slab.remove(key(0, 1)));
    EXPECT_TRUE(slab.remove(key(2, 1)));
    EXPECT_FALSE(slab.remove(key(2, 1)));  // no longer resolves: ignored
    EXPECT_EQ(slab.size(), 1u);
    // Slot 2 was emptied last and so is refilled first, then slot 0. Once no vacant slot is left,
    // the next insert adds slot 3 at generation 1.
    EXPECT_EQ(slab.insert(20), key(2, 2));
    EXPECT_EQ(slab.insert(21), key(0, 2));
    EXPECT_EQ(slab.insert(22), key(3, 1));
    EXPECT_EQ(contents(slab), (std::vector<std::pair<std::uint64_t, int>>{
                                  {key(0, 2), 21}, {key(1, 1), 11}, {key(2, 2), 20}, {key(3, 1), 22}}));
}

TEST(Slab, ScanBySlotIndexSkipsVacantSlots) {
    Slab slab;
    for (int v : {10, 11, 12}) slab.insert(v);
    slab.remove(key(1, 1));
    // Vacant slots still count here, so a scan must run to slot_count() and not to size(), which
    // is 2.
    ASSERT_EQ(slab.slot_count(), 3u);
    EXPECT_EQ(slab.key_at(0), key(0, 1));
    EXPECT_FALSE(slab.key_at(1).has_value());
    EXPECT_EQ(*slab.get(*slab.key_at(2)), 12);
}

TEST(Slab, ResetEmptiesEverySlotAndRelinksThemInIndexOrder) {
    Slab slab;
    for (int v : {10, 11, 12}) slab.insert(v);
    slab.remove(key(1, 1));  // vacant, generation 2
    slab.reset();
    EXPECT_EQ(slab.size(), 0u);
    EXPECT_EQ(slab.get(key(0, 1)), nullptr);
    EXPECT_TRUE(contents(slab).empty());
    // Slots 0 and 2 are raised from 1 to 2 by the reset, while slot 1 reached 2 when it was
    // removed and is not raised again.
    EXPECT_EQ(slab.insert(30), key(0, 2));
    EXPECT_EQ(slab.insert(31), key(1, 2));
    EXPECT_EQ(slab.insert(32), key(2, 2));
    EXPECT_EQ(slab.insert(33), key(3, 1));
}

TEST(Slab, AResetAfterASmallFillOfALargeSlabLeavesEverySlotVacantInIndexOrder) {
    Slab slab;
    for (int v = 0; v < 100; ++v) slab.insert(v);
    slab.reset();
    for (int v : {40, 41, 42}) slab.insert(v);  // slots 0..2 at generation 2
    slab.remove(key(1, 2));
    // Slot 1 goes from generation 2 to 3 on removal and is reused before the untouched slots from
    // 3 upwards.
    EXPECT_EQ(slab.insert(43), key(1, 3));
    slab.reset();
    EXPECT_TRUE(contents(slab).empty());
    for (std::uint64_t k : {key(0, 2), key(1, 3), key(2, 2), key(50, 1)}) EXPECT_EQ(slab.get(k), nullptr) << k;
    // Slots the small fill used come back with a raised generation, the rest
    // with the one the first reset gave them, all in index order.
    for (std::uint64_t i = 0; i < 101; ++i) {
        // The second reset raises the occupied slots: 0 and 2 go from 2 to 3, and slot 1 from 3 to
        // 4. Slots 3 to 99 were already vacant and keep 2, and slot 100 is new and starts at 1.
        const std::uint64_t generation = i == 1 ? 4 : i < 3 ? 3 : i < 100 ? 2 : 1;
        EXPECT_EQ(slab.insert(static_cast<int>(i)), key(i, generation)) << i;
    }
    EXPECT_EQ(slab.size(), 101u);
}

TEST(Slab, IndexBeyondThirtyTwoBitsStops) {
    // The largest index that fits in 32 bits is still accepted.
    EXPECT_EQ(vorrik_utils::compose_slab_key(0xffff'ffffu, 7), key(0xffff'ffffu, 7));
    try {
        (void)vorrik_utils::compose_slab_key(std::size_t{1} << 32, 1);
        ADD_FAILURE() << "no panic";
    } catch (const vorrik_utils::Panic& e) {
        EXPECT_STREQ(e.what(), "index out of range: TryFromIntError(())");
    }
}

TEST(Slab, MovedFromSlabIsEmpty) {
    Slab source;
    source.insert(10);
    Slab target = std::move(source);
    EXPECT_EQ(*target.get(key(0, 1)), 10);
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move)
    // The moved-from slab can be filled again and starts over at slot 0, generation 1.
    EXPECT_EQ(source.insert(11), key(0, 1));
}

TEST(Slab, CopiesAreIndependent) {
    Slab source;
    source.insert(10);
    Slab copy = source;
    *copy.get(key(0, 1)) = 11;
    copy.insert(12);
    EXPECT_EQ(*source.get(key(0, 1)), 10);
    EXPECT_EQ(source.size(), 1u);
}

// A key type that wraps the raw 64-bit number in a field; the slab both returns it from insert and
// accepts it for lookups.
struct RecordKey {
    std::uint64_t value = 0;
};

TEST(Slab, KeysMayBeRecordsHoldingTheRawValue) {
    vorrik_utils::Slab<RecordKey, std::string> slab;
    const RecordKey a = slab.insert("a");
    const RecordKey b = slab.insert("b");
    EXPECT_EQ(b.value, key(1, 1));
    EXPECT_TRUE(slab.remove(a));
    EXPECT_EQ(slab.get(a), nullptr);
    EXPECT_EQ(slab.insert("c").value, key(0, 2));
    EXPECT_EQ(*slab.get(b), "b");
}

}  // namespace
