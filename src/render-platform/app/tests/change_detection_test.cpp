/*
 * Runs small schedules against a world and compares what systems are told is added or changed with
 * what was written, then checks tick arithmetic alone. The first two tests share one routine and a
 * rig whose system logs into a resource. The other schedule tests log into a local vector captured
 * by reference, so that vector must outlive the runs.
 */
#include <render_platform/app/app.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace render_platform::app {
namespace {

struct Health {
    int value = 0;
    friend bool operator==(const Health&, const Health&) = default;
};

struct Seen {
    std::vector<int> added;
    std::vector<int> changed;
};

/// Frames driven by hand: a writer that may touch the value, and an
/// observer system recording what it sees as added and changed.
struct Rig {
    // Seen has to be in the world before the first frame, because the system takes it as ResMut.
    explicit Rig(Tick start) : world(start), schedule(Update{}) {
        world.insert_resource(Seen{});
        schedule.add_systems(system("watch", [](Query<const Health, Added<Health>> added,
                                                Query<const Health, Changed<Health>> changed, ResMut<Seen> seen) {
            for (const Health& h : added) seen->added.push_back(h.value);
            for (const Health& h : changed) seen->changed.push_back(h.value);
        }));
    }
    void frame() {
        schedule.run(world);
        world.clear_trackers();
    }
    World world;
    Schedule schedule;
};

void expect_added_once_and_changed_once_per_change(Tick start) {
    Rig rig(start);
    const Entity e = rig.world.spawn(Health{1});
    rig.frame();
    rig.frame();
    rig.world.get_mut<Health>(e)->value = 2;
    rig.frame();
    rig.frame();
    // A bypassing write is no change.
    rig.world.get_mut<Health>(e).bypass_change_detection().value = 3;
    rig.frame();
    // Reads through `read()` are no change either.
    EXPECT_EQ(rig.world.get_mut<Health>(e).read().value, 3);
    rig.frame();
    rig.world.get_mut<Health>(e).write().value = 4;
    rig.frame();
    EXPECT_EQ(rig.world.resource<Seen>().added, (std::vector<int>{1}));
    // The leading 1 is the spawn, which counts as a change as well as an addition. The 3 is
    // missing because its only write bypassed detection, and 4 had replaced it by the next counted
    // write.
    EXPECT_EQ(rig.world.resource<Seen>().changed, (std::vector<int>{1, 2, 4}));
}

TEST(ChangeDetection, AddedOnceChangedOncePerChangeBypassNever) {
    expect_added_once_and_changed_once_per_change(Tick(1));
}

TEST(ChangeDetection, AnswersHoldAcrossTheTickWrap) {
    // The wrap falls in the middle of the frames above.
    for (const std::uint32_t before_wrap : {1u, 2u, 3u, 5u, 8u}) {
        SCOPED_TRACE(before_wrap);
        // UINT32_MAX - 1 reaches 0 after two steps, UINT32_MAX - 8 after nine, so each start moves
        // the wrap to another point of the sequence.
        expect_added_once_and_changed_once_per_change(Tick(UINT32_MAX - before_wrap));
    }
}

TEST(ChangeDetection, SystemDoesNotSeeItsOwnEarlierWrites) {
    for (const std::uint32_t start : {1u, UINT32_MAX - 2u}) {
        World world{Tick(start)};
        const Entity e = world.spawn(Health{0});
        std::vector<bool> saw_change;
        Schedule schedule(Update{});
        schedule.add_systems(system("bump", [&saw_change](Query<Health> q) {
            for (Mut<Health> h : q) {
                // Asked before the increment, so the answer concerns only writes made before this
                // visit.
                saw_change.push_back(h.is_changed());
                ++h->value;
            }
        }));
        for (int i = 0; i < 4; ++i) schedule.run(world);
        // The first run sees the spawn; later runs only their own writes.
        EXPECT_EQ(saw_change, (std::vector<bool>{true, false, false, false})) << start;
        // Four increments from 0 show that every run did write, so the false answers do not come
        // from an idle system.
        EXPECT_EQ(world.get<Health>(e)->value, 4);
    }
}

TEST(ChangeDetection, CommandInsertsAreSeenByTheSystemThatQueuedThem) {
    World world;
    std::vector<int> added_seen;
    Schedule schedule(Update{});
    schedule.add_systems(system("spawner", [&added_seen](Commands commands, Query<const Health, Added<Health>> added) {
        for (const Health& h : added) added_seen.push_back(h.value);
        // The size is read after the loop above. Run one sees nothing and queues 10, run two sees
        // 10 and queues 11, run three sees 11 and queues 12, which no run reads.
        commands.spawn(Health{static_cast<int>(added_seen.size()) + 10});
    }));
    schedule.run(world);
    schedule.run(world);
    schedule.run(world);
    EXPECT_EQ(added_seen, (std::vector<int>{10, 11}));
}

TEST(ChangeDetection, ResourceChangesFollowTheSameRule) {
    World world;
    world.insert_resource(Health{1});
    std::vector<bool> changed;
    Schedule schedule(Update{});
    schedule.add_systems(system("watch", [&changed](Res<Health> h) { changed.push_back(h.is_changed()); }));
    schedule.run(world);
    schedule.run(world);
    world.resource_mut<Health>()->value = 5;
    schedule.run(world);
    // An equal value is refused with false and leaves the resource unmarked, so the run that
    // follows records false.
    EXPECT_FALSE(world.resource_mut<Health>().set_if_neq(Health{5}));
    schedule.run(world);
    EXPECT_EQ(changed, (std::vector<bool>{true, false, true, false}));
}

// A tick is newer when its age, counted back from this_run with wrapping subtraction, is smaller
// than that of last_run. For {0, UINT32_MAX, 2} the ages are 2 and 3, so it is newer. In the last
// row they are 2^31 + 7 and 2^31 + 12, which would also be newer if ages had no upper limit.
TEST(Tick, ComparisonAndClampTable) {
    struct Case {
        std::uint32_t tick, last_run, this_run;
        bool newer;
    };
    const Case cases[] = {
        {5, 4, 6, true},
        {4, 4, 6, false},
        {3, 4, 6, false},
        {UINT32_MAX, UINT32_MAX - 1, 1, true},  // across the wrap
        {0, UINT32_MAX, 2, true},
        {UINT32_MAX - 1, UINT32_MAX, 1, false},
        // Both older than the largest age: equally old, not newer.
        {10, 5, 10 + (1u << 31) + 7, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tick(c.tick).is_newer_than(Tick(c.last_run), Tick(c.this_run)), c.newer)
            << c.tick << " " << c.last_run << " " << c.this_run;
    }

    const Tick now(100);
    Tick young(90);
    EXPECT_FALSE(young.check_tick(now));
    EXPECT_EQ(young.get(), 90u);
    // The subtraction wraps below zero on purpose, giving an age of kMaxChangeAge + 5.
    // check_tick() returns true when it has pulled such a tick forward to exactly the largest age.
    Tick old(now.get() - Tick::kMaxChangeAge - 5);
    EXPECT_TRUE(old.check_tick(now));
    EXPECT_EQ(now.get() - old.get(), Tick::kMaxChangeAge);
    // A tick at the largest age can grow older by kCheckThreshold and its age still fits in 32
    // bits. The sum is taken in 64 bits so that it cannot wrap itself.
    static_assert(std::uint64_t{Tick::kMaxChangeAge} + Tick::kCheckThreshold < (std::uint64_t{1} << 32));
}

}  // namespace
}  // namespace render_platform::app
