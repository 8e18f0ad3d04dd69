/*
 * Pins down how a slab issues, resolves and retires its keys by comparing them with keys spelled
 * out as an index and a generation. The cases cover insertion, lookup, slot reuse, reset, the
 * index limit, moving and copying. Since whole keys are compared, any change to the reuse order or
 * to when a generation rises shows up here.
 */
#include "rararerud_core/vslab.hpp"

#include "support/panic.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Slab = vslab::Slab<std::uint64_t, int>;
using test_support::panic_message;

// Generation in the upper 32 bits, index in the lower: key(1, 2) is 2·2³² + 1 = 4294967297 +
// 4294967296.
constexpr std::uint64_t key(std::uint64_t index, std::uint64_t generation) { return (generation << 32) | index; }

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
    // In turn: a slot that does not exist, a generation too new, one too old, and a slot emptied
    // above.
    for (std::uint64_t k : {key(2, 1), key(0, 2), key(0, 0), key(1, 1)}) EXPECT_EQ(slab.get(k), nullptr) << k;
    EXPECT_TRUE(slab.contains(key(0, 1)));
}

TEST(Slab, MostRecentlyEmptiedSlotIsReusedFirstWithRaisedGeneration) {
    Slab slab;
    for (int v : {10, 11, 12}) slab.insert(v);
    slab.remove(key(0, 1));
    slab.remove(key(2, 1));
    slab.remove(key(2, 1));  // no longer resolves: ignored
    EXPECT_EQ(slab.size(), 1u);
    // Last emptied, first reused: slot 2, then slot 0, and only then a new slot 3 at generation 1.
    EXPECT_EQ(slab.insert(20), key(2, 2));
    EXPECT_EQ(slab.insert(21), key(0, 2));
    EXPECT_EQ(slab.insert(22), key(3, 1));
    EXPECT_EQ(contents(slab), (std::vector<std::pair<std::uint64_t, int>>{
                                  {key(0, 2), 21}, {key(1, 1), 11}, {key(2, 2), 20}, {key(3, 1), 22}}));
}

TEST(Slab, ResetEmptiesEverySlotAndRelinksThemInIndexOrder) {
    Slab slab;
    for (int v : {10, 11, 12}) slab.insert(v);
    slab.remove(key(1, 1));  // vacant, generation 2
    slab.reset();
    EXPECT_EQ(slab.size(), 0u);
    EXPECT_EQ(slab.get(key(0, 1)), nullptr);
    EXPECT_TRUE(contents(slab).empty());
    // Reset raises the occupied slots 0 and 2 to generation 2; slot 1 reached 2 when it was
    // removed and is not raised again.
    EXPECT_EQ(slab.insert(30), key(0, 2));
    EXPECT_EQ(slab.insert(31), key(1, 2));
    EXPECT_EQ(slab.insert(32), key(2, 2));
    EXPECT_EQ(slab.insert(33), key(3, 1));
}

TEST(Slab, IndexBeyondThirtyTwoBitsStops) {
    EXPECT_EQ(vslab::compose_key(0xffff'ffffu, 7), key(0xffff'ffffu, 7));
    EXPECT_EQ(panic_message([] { (void)vslab::compose_key(std::size_t{1} << 32, 1); }),
              "index out of range: TryFromIntError(())");
}

TEST(Slab, MovedFromSlabIsEmpty) {
    Slab source;
    source.insert(10);
    Slab target = std::move(source);
    EXPECT_EQ(*target.get(key(0, 1)), 10);
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move)
    // The emptied source starts over at index 0, generation 1, so its key equals the one target
    // holds: a key means something only together with its slab.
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

}  // namespace
