/*
 * Covers what a query visits, in which order, and what its terms hand out. Each test spawns
 * entities in a bare World, without an app or schedule, and checks iteration, get(), single() or
 * writes through the result. A recurring theme is the entity handle: an index alone is not enough,
 * since indices are reused under a new generation.
 */
#include <render_platform/app/app.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace render_platform::app {
namespace {

struct Position {
    int x = 0;
};
struct Velocity {
    int dx = 0;
};
struct Frozen {};
struct Marker {};

TEST(Query, WalksInEntityIndexOrderWithOptionalAndExcludedTerms) {
    World world;
    const Entity a = world.spawn(Position{1}, Velocity{10});
    const Entity b = world.spawn(Position{2});
    const Entity c = world.spawn(Position{3}, Velocity{30}, Frozen{});
    world.despawn(a);
    // Reuses a's index with a new generation, placed last in the columns.
    const Entity d = world.spawn(Velocity{40}, Position{4});
    // The order check below means something only if the index was really reused, so the test stops
    // here otherwise.
    ASSERT_EQ(d.index(), a.index());
    ASSERT_NE(d, a);

    std::vector<std::pair<Entity, int>> seen;
    for (auto [entity, position, velocity] : world.query<Entity, const Position, Opt<const Velocity>, Without<Frozen>>()) {
        // A required const term arrives as a reference, an optional one as a pointer that is null
        // when the component is absent. Entity d gives 4 * 100 + 40 = 440 and b, without a
        // velocity, gives 200.
        seen.emplace_back(entity, position.x * 100 + (velocity != nullptr ? velocity->dx : 0));
    }
    const std::vector<std::pair<Entity, int>> expected{{d, 440}, {b, 200}};
    EXPECT_EQ(seen, expected);

    // The stale handle a finds nothing, although d now lives at the same index. The filter also
    // holds for get(), so the frozen entity c is refused below.
    EXPECT_FALSE(world.query<const Position>().get(a));
    EXPECT_EQ((*world.query<const Position>().get(c)).x, 3);
    EXPECT_FALSE((world.query<const Position, Without<Frozen>>().get(c)));
}

TEST(Query, SingleAnswersNoneOneOrMany) {
    World world;
    // The query is built anew on each call, so every answer reflects the entities spawned so far.
    auto query = [&] { return world.query<Entity, With<Marker>>().single(); };
    EXPECT_EQ(query().count(), SingleCount::none);
    const Entity first = world.spawn(Marker{});
    auto one = query();
    ASSERT_EQ(one.count(), SingleCount::one);
    EXPECT_EQ(*one, first);
    world.spawn(Marker{});
    EXPECT_EQ(query().count(), SingleCount::many);
    // Many converts to false just like none, so only count() tells the two apart.
    EXPECT_FALSE(query());
}

TEST(Query, PlaceholderEntityIsNeverMatched) {
    World world;
    world.spawn(Position{1});
    EXPECT_FALSE(world.is_alive(Entity::PLACEHOLDER));
    EXPECT_FALSE(world.query<Entity>().get(Entity::PLACEHOLDER));
    EXPECT_FALSE(world.query<const Position>().get(Entity::PLACEHOLDER));
    EXPECT_EQ(world.query<Entity>().count(), 1u);
    EXPECT_EQ(debug_string(Entity::PLACEHOLDER), "PLACEHOLDER");
    EXPECT_EQ(debug_string(Entity(3, 2)), "3v2");
}

TEST(Query, WriteTermsReachTheStoredValues) {
    World world;
    const Entity a = world.spawn(Position{1}, Velocity{2});
    // The non-const term is reached through an arrow and writes to the stored component: 1 + 2 =
    // 3.
    for (auto [position, velocity] : world.query<Position, const Velocity>()) position->x += velocity.dx;
    EXPECT_EQ(world.get<Position>(a)->x, 3);
}

}  // namespace
}  // namespace render_platform::app
