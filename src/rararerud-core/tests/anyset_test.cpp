/*
 * Tests a set that holds at most one component per type, and the query function that borrows
 * several components from it at once. The cases cover lookup, insertion, boxed removal and return,
 * copying, moving and visiting. Misuse is expected to panic, so panic_message captures the text
 * and the tests compare it exactly. Most tests then read the set again to show what the operation
 * left behind.
 */
#include "rararerud_core/anyset.hpp"
#include "rararerud_core/data/any_data.hpp"
#include "rararerud_core/plugin.hpp"
#include "rararerud_core/query.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace anyset_test {

// Holds a heap buffer, so its data pointer shows whether a component was moved or copied.
struct Position {
    std::vector<float> values;
};

struct Velocity {
    float value = 0.0f;
};

struct Mass {
    float value = 0.0f;
};

}  // namespace anyset_test

namespace {

using anyset_test::Mass;
using anyset_test::Position;
using anyset_test::Velocity;
using rararerud_core::anyset::AnySet;
using rararerud_core::anyset::downcast;
using rararerud_core::anyset::make_boxed;
using rararerud_core::data::AnyData;
using rararerud_core::plugin::Module;
using rararerud_core::query::query;
using test_support::panic_message;

// Asking with contains or find is harmless on an empty set, while get, get_mut and query panic.
// The wording tells the two apart: the set's own accessors say "Data not found", query says "Type
// not found".
TEST(AnySet, EmptySetLookupsStopWithTheirNotFoundMessages) {
    AnySet<AnyData> set;
    const AnySet<AnyData>& shared = set;
    EXPECT_FALSE(set.contains<Position>());
    EXPECT_EQ(set.find<Position>(), nullptr);
    EXPECT_EQ(panic_message([&] { (void)shared.get<Position>(); }), R"(Data not found: "anyset_test::Position")");
    EXPECT_EQ(panic_message([&] { (void)set.get_mut<Position>(); }), R"(Data not found: "anyset_test::Position")");
    EXPECT_EQ(panic_message([&] { (void)query<const Position>(shared); }),
              R"(Type not found: "anyset_test::Position")");
    EXPECT_EQ(panic_message([&] { (void)query<Position>(set); }), R"(Type not found: "anyset_test::Position")");
    // Removing an absent type does nothing, unlike getting one.
    set.remove<Position>();
    EXPECT_TRUE(set.empty());
}

TEST(AnySet, InsertStoresOneComponentPerType) {
    AnySet<AnyData> set;
    set.insert(Position{{1.0f, 2.0f}});
    set.insert(Velocity{3.0f});
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.get<Position>().values, (std::vector<float>{1.0f, 2.0f}));
    set.get_mut<Velocity>().value = 4.0f;
    EXPECT_EQ(set.get<Velocity>().value, 4.0f);
}

// insert refuses a type that is already there, and the value 1 must survive the refused 2.
// Replacing takes insert_boxed or a remove first.
TEST(AnySet, InsertOfAPresentTypeStopsAndKeepsTheComponent) {
    AnySet<AnyData> set;
    set.insert(Velocity{1.0f});
    EXPECT_EQ(panic_message([&] { set.insert(Velocity{2.0f}); }), "data already exists anyset_test::Velocity");
    EXPECT_EQ(set.get<Velocity>().value, 1.0f);
    EXPECT_EQ(set.size(), 1u);
}

// A boxed insert covers both cases: Velocity is present and gets overwritten, Mass is absent and
// gets added, which leaves two components rather than three.
TEST(AnySet, InsertBoxedReplacesAPresentComponent) {
    AnySet<AnyData> set;
    set.insert(Velocity{1.0f});
    set.insert_boxed(make_boxed<AnyData>(Velocity{2.0f}));
    set.insert_boxed(make_boxed<AnyData>(Mass{5.0f}));
    EXPECT_EQ(set.get<Velocity>().value, 2.0f);
    EXPECT_EQ(set.get<Mass>().value, 5.0f);
    EXPECT_EQ(set.size(), 2u);
}

TEST(AnySet, TakenBoxLeavesTheTypeAbsentAndGoesBackWithItsContents) {
    AnySet<AnyData> set;
    set.insert(Position{{1.0f, 2.0f}});
    set.insert(Mass{4.0f});
    // Remembered before the box is taken, to compare with the buffer's address after the box goes
    // back.
    const float* storage = set.get<Position>().values.data();
    std::unique_ptr<AnyData> box = set.take_box<Position>();
    EXPECT_FALSE(set.contains<Position>());
    EXPECT_EQ(set.size(), 1u);
    EXPECT_EQ(set.get<Mass>().value, 4.0f);
    set.insert_boxed(std::move(box));
    EXPECT_EQ(set.size(), 2u);
    // The same list, not a copy.
    EXPECT_EQ(set.get<Position>().values.data(), storage);
    // Taking an absent type panics instead of returning a null box, and the set keeps its two
    // components.
    EXPECT_EQ(panic_message([&] { (void)set.take_box<Velocity>(); }), R"(Data not found: "anyset_test::Velocity")");
    EXPECT_EQ(set.size(), 2u);
}

TEST(AnySet, RemoveDestroysOnlyThatType) {
    AnySet<AnyData> set;
    set.insert(Velocity{1.0f});
    set.insert(Mass{2.0f});
    set.remove<Velocity>();
    // The second call finds nothing and must leave Mass alone.
    set.remove<Velocity>();
    EXPECT_FALSE(set.contains<Velocity>());
    EXPECT_TRUE(set.contains<Mass>());
    EXPECT_EQ(set.size(), 1u);
    // insert panics on a present type, so this succeeds only if remove really freed the slot.
    set.insert(Velocity{3.0f});
    EXPECT_EQ(set.get<Velocity>().value, 3.0f);
}

// A copy duplicates the components themselves: growing the copied list or adding Mass to the copy
// must not show in the source. Assigning the copy back then replaces the source's contents, giving
// it both the longer list and Mass.
TEST(AnySet, CopiesAreIndependent) {
    AnySet<AnyData> source;
    source.insert(Position{{1.0f}});
    AnySet<AnyData> copy = source;
    copy.get_mut<Position>().values.push_back(2.0f);
    copy.insert(Mass{1.0f});
    EXPECT_EQ(source.get<Position>().values, (std::vector<float>{1.0f}));
    EXPECT_FALSE(source.contains<Mass>());
    source = copy;
    EXPECT_EQ(source.get<Position>().values.size(), 2u);
    EXPECT_EQ(source.size(), 2u);
}

TEST(AnySet, MovedFromSetIsEmpty) {
    AnySet<AnyData> source;
    source.insert(Mass{1.0f});
    AnySet<AnyData> target = std::move(source);
    EXPECT_EQ(target.get<Mass>().value, 1.0f);
    EXPECT_TRUE(source.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(source.contains<Mass>());
    // A moved-from set is still usable: it accepts a new Mass without a duplicate panic. Moving it
    // again replaces the target's old Mass, so the target ends with one component of value 2.
    source.insert(Mass{2.0f});
    target = std::move(source);
    EXPECT_EQ(target.get<Mass>().value, 2.0f);
    EXPECT_EQ(target.size(), 1u);
    EXPECT_TRUE(source.empty());
}

// The same C++ type can be stored under Module and under AnyData. Changing the world's Mass to 3
// must leave the model's at 1, so the two sets share no storage.
TEST(AnySet, OneTypeInSetsOfTwoKindsIsTwoObjects) {
    AnySet<Module> model;
    AnySet<AnyData> world;
    model.insert(Mass{1.0f});
    EXPECT_FALSE(world.contains<Mass>());
    world.insert(Mass{2.0f});
    world.get_mut<Mass>().value = 3.0f;
    EXPECT_EQ(model.get<Mass>().value, 1.0f);
}

// The visiting order isn't assumed: each component is recognised by its type key before it is
// downcast. The sum is 1 + 2 = 3 in either order. The second pass goes through the mutable
// overload and checks that a write reaches the stored component.
TEST(AnySet, ForEachVisitsEveryComponentWhichDowncastsToItsOwnTypeOnly) {
    AnySet<AnyData> set;
    set.insert(Velocity{1.0f});
    set.insert(Mass{2.0f});
    float sum = 0.0f;
    int visited = 0;
    set.for_each([&](const AnyData& component) {
        ++visited;
        if (component.type_key() == vorrik_utils::type_key<Mass>()) {
            sum += downcast<Mass>(component).value;
            // A downcast to the wrong type panics rather than reinterpreting the object.
            EXPECT_EQ(panic_message([&] { (void)downcast<Velocity>(component); }), "downcast failed");
        } else {
            sum += downcast<Velocity>(component).value;
        }
    });
    set.for_each([](AnyData& component) {
        if (component.type_key() == vorrik_utils::type_key<Velocity>()) downcast<Velocity>(component).value = 10.0f;
    });
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(sum, 3.0f);
    EXPECT_EQ(set.get<Velocity>().value, 10.0f);
}

// The constness of each requested type decides the kind of reference, and a single type yields a
// plain reference instead of a tuple. Writing through velocity changes the set itself: 2 * 3 = 6,
// so the later shared query sums 6 + 3 = 9.
TEST(Query, TupleHoldsSharedAndExclusiveReferencesAtOnce) {
    AnySet<AnyData> set;
    set.insert(Velocity{2.0f});
    set.insert(Mass{3.0f});
    auto [velocity, mass] = query<Velocity, const Mass>(set);
    static_assert(std::is_same_v<decltype(query<Velocity, const Mass>(set)), std::tuple<Velocity&, const Mass&>>);
    static_assert(std::is_same_v<decltype(query<Velocity>(set)), Velocity&>);
    velocity.value *= mass.value;
    EXPECT_EQ(set.get<Velocity>().value, 6.0f);
    const AnySet<AnyData>& shared = set;
    auto [v, m] = query<const Velocity, const Mass>(shared);
    EXPECT_EQ(v.value + m.value, 9.0f);
}

// Two mutable references to one component would alias, so duplicates are refused, and const
// doesn't make the types distinct. Even two const requests are refused, as are duplicates that
// aren't next to each other.
TEST(Query, DuplicateTypesStopBeforeAnyLookup) {
    AnySet<AnyData> present;
    present.insert(Velocity{});
    present.insert(Mass{});
    AnySet<AnyData> empty;
    const std::string message = "Duplicate type is not allowed in query";
    EXPECT_EQ(panic_message([&] { (void)query<Velocity, const Velocity>(present); }), message);
    EXPECT_EQ(panic_message([&] { (void)query<const Velocity, const Velocity>(std::as_const(present)); }),
              message);
    EXPECT_EQ(panic_message([&] { (void)query<Velocity, Mass, const Velocity>(present); }), message);
    // Position is absent here, yet the duplicate message appears, which shows that the duplicate
    // check comes before the lookup.
    EXPECT_EQ(panic_message([&] { (void)query<Position, Position>(empty); }), message);
}

TEST(Query, FirstMissingElementInTupleOrderIsNamed) {
    AnySet<AnyData> set;
    set.insert(Velocity{});
    EXPECT_EQ(panic_message([&] { (void)query<Velocity, const Mass>(set); }), R"(Type not found: "anyset_test::Mass")");
    // Both types are missing, so the message shows that the first in tuple order is the one
    // reported.
    EXPECT_EQ(panic_message([&] { (void)query<Position, Mass>(set); }), R"(Type not found: "anyset_test::Position")");
}

}  // namespace
