/*
 * Checks edits that are queued as commands and applied to the world later, then observers, parent
 * and child links, and required components. Tests that queue from a system use a rig that runs a
 * one-system schedule, after which the commands have been applied and can be checked. The observer
 * and hierarchy tests mostly act on the world directly, where effects are visible as soon as the
 * call returns.
 */
#include <render_platform/app/app.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace render_platform::app {
namespace {

struct Tag {
    int value = 0;
};
struct Other {
    int value = 0;
};
struct Ping {
    int value = 0;
};

struct Failure {
    std::string command;
    std::string message;
};

/// A world whose command failures are collected instead of logged.
struct Rig {
    // The handler holds this, so a Rig must stay where it was built. Name and message are copied
    // into strings because the arguments need not live beyond the call.
    Rig() {
        world.set_error_handler([this](std::string_view command, const std::exception& error) {
            failures.push_back(Failure{std::string(command), error.what()});
        });
    }
    void run(SystemConfigs configs) {
        Schedule schedule(Update{});
        schedule.add_systems(std::move(configs));
        schedule.run(world);
    }
    World world;
    std::vector<Failure> failures;
};

// Any type with a suitable apply() can be queued; what it throws reaches the error handler.
struct FailingCommand {
    void apply(World&) { throw vorrik_utils::Error("no room"); }
};

TEST(Commands, SpawnThenInsertInOneQueueAppliesInOrder) {
    Rig rig;
    Entity spawned;
    rig.run(system("spawner", [&spawned](Commands commands) {
        EntityCommands e = commands.spawn(Tag{1});
        // The id can be read while the system is still running, so further commands can refer to
        // the entity.
        spawned = e.id();
        e.insert(Other{2});
        // Replaces the Tag{1} from the spawn; reading 3 afterwards shows that the later command
        // wins.
        e.insert(Tag{3});
    }));
    ASSERT_TRUE(rig.world.is_alive(spawned));
    EXPECT_EQ(rig.world.get<Tag>(spawned)->value, 3);
    EXPECT_EQ(rig.world.get<Other>(spawned)->value, 2);
    EXPECT_TRUE(rig.failures.empty());
}

TEST(Commands, FailedCommandReachesTheHandlerWithItsNameAndTheRestRun) {
    Rig rig;
    // Spawning and despawning gives an id that was once valid but now names no living entity.
    const Entity gone = rig.world.spawn(Tag{});
    rig.world.despawn(gone);
    rig.run(system("queuer", [gone](Commands commands) {
        commands.queue(FailingCommand{});
        commands.entity(gone).insert(Tag{7});
        // A closure has no useful type name, so queue_fn() is given one for the handler to report.
        commands.queue_fn("test::closure", [](World&) { throw vorrik_utils::Panic("Type not found: X"); });
        commands.insert_resource(Other{9});
    }));
    ASSERT_EQ(rig.failures.size(), 3u);
    // Command names are fully qualified type names, so renaming a type or moving it to another
    // namespace changes these strings.
    EXPECT_EQ(rig.failures[0].command, "render_platform::app::{anonymous}::FailingCommand");
    EXPECT_EQ(rig.failures[0].message, "no room");
    EXPECT_EQ(rig.failures[1].command, "render_platform::app::command::Insert<render_platform::app::{anonymous}::Tag>");
    EXPECT_EQ(rig.failures[1].message, "insert: entity " + debug_string(gone) + " does not exist");
    EXPECT_EQ(rig.failures[2].command, "test::closure");
    EXPECT_EQ(rig.failures[2].message, "Type not found: X");
    EXPECT_EQ(rig.world.resource<Other>().value, 9);
}

TEST(Commands, DefaultHandlerLogsNameAndError) {
    vorrik_log::testing::LogCapture capture(kLogTarget);
    ASSERT_TRUE(capture.installed());
    World world;
    world.commands().queue(FailingCommand{});
    // No system runs here, so the world's own queue has to be flushed before the command is
    // applied and its failure logged.
    world.flush();
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"render_platform::app::{anonymous}::FailingCommand: no room"}));
}

/// A command that knows its own address: moved by its move constructor it
/// stays right; copied byte for byte, the copy points at the old place.
struct Located {
    int order;
    std::vector<int>* applied;
    bool intact = true;
    // The move constructor leaves this member out of its list, so the default applies and each
    // object records its own new address.
    const Located* self = this;
    Located(int order, std::vector<int>* applied) : order(order), applied(applied) {}
    // The source must still be at the address it recorded. Had it been copied as bytes from A to
    // B, self would still say A, intact would turn false and stay so through later moves, and
    // apply() would record -1 instead of the order.
    Located(Located&& other) noexcept
        : order(other.order), applied(other.applied), intact(other.intact && other.self == &other) {}
    void apply(World&) { applied->push_back(intact && self == this ? order : -1); }
};

TEST(Commands, AQueueThatGrowsKeepsEveryCommandAndItsOrder) {
    World world;
    std::vector<int> applied;
    CommandQueue queue;
    std::vector<int> expected;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i) {
            // Each Commands is a temporary, while the queue lives on and collects all 300
            // commands. The second round fills the same queue again after it was drained.
            Commands(queue, world).queue(Located(i, &applied));
            expected.push_back(i);
        }
        world.apply_commands(queue);
        EXPECT_TRUE(queue.empty());
    }
    EXPECT_EQ(applied, expected);
}

TEST(Observers, ObserverTriggeredFromACommandSeesTheWorldAsOfThatCommand) {
    Rig rig;
    std::vector<int> tags_seen;
    rig.world.add_observer(observer("test::count_tags", [&tags_seen](Trigger<Ping>, Query<const Tag> tags) {
        tags_seen.push_back(static_cast<int>(tags.count()));
    }));
    rig.run(system("queuer", [](Commands commands) {
        commands.spawn(Tag{});
        commands.trigger(Ping{});
        commands.spawn(Tag{});
        commands.spawn(Tag{});
        commands.trigger(Ping{});
    }));
    // Commands are applied one by one, and a trigger runs its observers at its own place in the
    // queue: one Tag exists at the first Ping, three at the second.
    EXPECT_EQ(tags_seen, (std::vector<int>{1, 3}));
}

TEST(Observers, ObserverCommandsApplyBeforeTheTriggerReturns) {
    World world;
    world.add_observer(observer("test::spawn_on_ping", [](Trigger<Ping> ping, Commands commands) {
        commands.spawn(Tag{ping.event().value});
    }));
    // Returns only after the observer has run and its queued spawn has been applied, so no flush
    // is needed before the query.
    world.trigger(Ping{5});
    ASSERT_EQ(world.query<const Tag>().count(), 1u);
    EXPECT_EQ((*world.query<const Tag>().single()).value, 5);
}

TEST(Observers, TargetedObserverRunsOnlyForItsTargetAndGoesWithIt) {
    World world;
    const Entity watched = world.spawn(Tag{1});
    const Entity other = world.spawn(Tag{2});
    std::vector<std::string> calls;
    world.add_observer(observer("test::global", [&calls](Trigger<Ping> ping) {
        calls.push_back("global " + debug_string(ping.target()));
    }));
    const Entity targeted = world.add_observer(observer("test::targeted", [&calls](Trigger<Ping> ping) {
                                                   calls.push_back("targeted " + debug_string(ping.target()));
                                               }),
                                               {watched});
    world.trigger(Ping{});
    world.trigger_targets(Ping{}, other);
    world.trigger_targets(Ping{}, watched);
    // The trigger without a target reaches only the global observer, with the placeholder entity
    // as target. For the watched entity both run, the global one first.
    const std::vector<std::string> expected{"global PLACEHOLDER", "global " + debug_string(other),
                                            "global " + debug_string(watched), "targeted " + debug_string(watched)};
    EXPECT_EQ(calls, expected);

    calls.clear();
    world.despawn(watched);
    // An observer is an entity itself and is despawned along with its last target.
    EXPECT_FALSE(world.is_alive(targeted));
    // Triggering on a dead entity is still accepted, and the global observer is told of it.
    world.trigger_targets(Ping{}, watched);
    EXPECT_EQ(calls, (std::vector<std::string>{"global " + debug_string(watched)}));
}

TEST(Observers, ObserverWatchingTwoEntitiesStaysUntilBothAreGone) {
    World world;
    const Entity a = world.spawn(Tag{});
    const Entity b = world.spawn(Tag{});
    int calls = 0;
    const Entity obs = world.add_observer(observer("test::both", [&calls](Trigger<Ping>) { ++calls; }), {a, b});
    world.despawn(a);
    ASSERT_TRUE(world.is_alive(obs));
    world.trigger_targets(Ping{}, b);
    // Entity a is gone, so this adds no call; the single one counted comes from b.
    world.trigger_targets(Ping{}, a);
    EXPECT_EQ(calls, 1);
    world.despawn(b);
    EXPECT_FALSE(world.is_alive(obs));
}

TEST(Hierarchy, DespawnTakesTheDescendantsAndLeavesTheParent) {
    World world;
    const Entity root = world.spawn(Tag{0});
    const Entity child = world.spawn(Tag{1}, Parent(root));
    const Entity grandchild = world.spawn(Tag{2}, Parent(child));
    const Entity sibling = world.spawn(Tag{3}, Parent(root));
    ASSERT_EQ(world.get<Children>(root)->get(), (std::vector<Entity>{child, sibling}));
    // Removes child and grandchild and also takes child out of the root's list, leaving two tags:
    // root and sibling.
    world.despawn(child);
    EXPECT_FALSE(world.is_alive(child));
    EXPECT_FALSE(world.is_alive(grandchild));
    EXPECT_EQ(world.get<Children>(root)->get(), (std::vector<Entity>{sibling}));
    EXPECT_EQ(world.query<const Tag>().count(), 2u);

    // The sibling is already a child of root, so this link would close a loop.
    EXPECT_THROW(world.set_parent(root, sibling), HierarchyError);
    // Taking away the last child removes the Children component itself instead of leaving an empty
    // list.
    world.remove<Parent>(sibling);
    EXPECT_FALSE(world.has<Children>(root));
}

struct NeedsTag {
    using Required = Requires<Tag, Other>;
    int value = 0;
};

TEST(Components, RequiredComponentsArriveWithDefaultsWithoutOverwriting) {
    World world;
    // Tag is not given, so it arrives with its default 0; Other is given in the same spawn and
    // keeps its 5.
    const Entity e = world.spawn(Other{5}, NeedsTag{});
    EXPECT_EQ(world.get<Tag>(e)->value, 0);
    EXPECT_EQ(world.get<Other>(e)->value, 5);
}

}  // namespace
}  // namespace render_platform::app
