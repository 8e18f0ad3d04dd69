/*
 * Verifies how a Schedule orders, groups and gates its systems, and how the main schedules follow
 * each other in an app. The systems do nothing but append their name to a Log resource, so a run's
 * order can be read back as a list of strings. Constraints refer to systems or sets by label.
 * Build errors surface from initialize(), before any system has run.
 */
#include <render_platform/app/app.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace render_platform::app {
namespace {

struct Log {
    std::vector<std::string> entries;
};

struct SetA {};
struct SetB {};

/// A system named `name` that appends its name to the log.
SystemConfigs logging(const std::string& name) {
    // The name is copied into the system, because the system outlives the caller's string.
    return system(name, [name](ResMut<Log> log) { log->entries.push_back(name); });
}

// Every call gets its own world and schedule, so neither log entries nor constraints leak from one
// case to the next. The entries are returned by value since the world ends here.
std::vector<std::string> run_once(const std::function<void(Schedule&)>& add) {
    World world;
    world.insert_resource(Log{});
    Schedule schedule(Update{});
    add(schedule);
    schedule.run(world);
    return world.resource<Log>().entries;
}

// One row of the table: add fills an empty schedule, and expected is the log after a single run.
struct OrderCase {
    const char* title;
    std::function<void(Schedule&)> add;
    std::vector<std::string> expected;
};

// The rule behind all rows: of the systems whose predecessors have run, the one added first goes
// next. With a after c, for example, a has to wait, b goes first, then c, then a.
TEST(Schedule, ConstraintsGiveTheRecordedOrder) {
    const std::vector<OrderCase> cases{
        {"insertion order without constraints",
         [](Schedule& s) {
             s.add_systems(logging("a"));
             s.add_systems(logging("b"));
             s.add_systems(logging("c"));
         },
         {"a", "b", "c"}},
        {"after moves a system behind another",
         [](Schedule& s) {
             s.add_systems(logging("a").after("c"));
             s.add_systems(logging("b"));
             s.add_systems(logging("c"));
         },
         {"b", "c", "a"}},
        {"before moves a system ahead, ties keep insertion order",
         [](Schedule& s) {
             s.add_systems(logging("a"));
             s.add_systems(logging("b"));
             s.add_systems(logging("c").before("b"));
         },
         {"a", "c", "b"}},
        {"chain runs its members in sequence against insertion order",
         [](Schedule& s) { s.add_systems(chain(logging("z"), logging("y"), logging("x"))); },
         {"z", "y", "x"}},
        {"chain of groups orders the groups",
         [](Schedule& s) {
             s.add_systems(logging("late"));
             // The before() on the chain holds for all its members, so they overtake the system
             // late, which was added earlier. Inside the group p and q are unordered and keep
             // their insertion order.
             s.add_systems(chain(group(logging("p"), logging("q")), logging("late2")).before("late"));
         },
         {"p", "q", "late2", "late"}},
        {"set constraints order every member",
         [](Schedule& s) {
             s.add_systems(logging("b1").in_set(Label::of<SetB>()));
             s.add_systems(logging("a1").in_set(Label::of<SetA>()));
             s.add_systems(logging("b2").in_set(Label::of<SetB>()));
             s.add_systems(logging("a2").in_set(Label::of<SetA>()));
             // The constraint is added after the members, so it has to be resolved when the
             // schedule is built and not when a system is added.
             s.configure_set(set(Label::of<SetA>()).before(Label::of<SetB>()));
         },
         {"a1", "a2", "b1", "b2"}},
        {"a nested set inherits its parent's constraints",
         [](Schedule& s) {
             s.add_systems(logging("last"));
             s.add_systems(logging("inner").in_set("inner_set"));
             s.configure_set(set("inner_set").in_set("outer_set"));
             // The constraint sits on the outer set, while the system names only the inner one.
             s.configure_set(set("outer_set").after("last"));
         },
         {"last", "inner"}},
        {"a label nothing carries constrains nothing",
         [](Schedule& s) {
             // A label that matches no system is not an error, so a system can be ordered against
             // something that may not be there.
             s.add_systems(logging("a").after("nobody"));
             s.add_systems(logging("b"));
         },
         {"a", "b"}},
    };
    for (const OrderCase& test : cases) {
        EXPECT_EQ(run_once(test.add), test.expected) << test.title;
    }
}

TEST(Schedule, CycleIsReportedWithTheSystemNames) {
    Schedule schedule(Update{});
    schedule.add_systems(logging("free"));
    schedule.add_systems(logging("a").after("c"));
    schedule.add_systems(logging("b").after("a"));
    schedule.add_systems(logging("c").after("b"));
    try {
        schedule.initialize();
        FAIL() << "no cycle reported";
    } catch (const ScheduleBuildError& error) {
        // The names follow the required run order and end with the first one repeated. The system
        // free takes no part in the cycle and is not listed.
        EXPECT_STREQ(error.what(), "schedule Update: systems form a cycle: a -> b -> c -> a");
    }
}

// The sets contain each other through one step in between. No ordering is involved, so this is
// found by following the nesting and not by the cycle check on systems.
TEST(Schedule, SetInsideItselfIsRefused) {
    Schedule schedule(Update{});
    schedule.add_systems(logging("a").in_set("one"));
    schedule.configure_set(set("one").in_set("two"));
    schedule.configure_set(set("two").in_set("one"));
    EXPECT_THROW(schedule.initialize(), ScheduleBuildError);
}

struct Switch {
    bool on = false;
};

TEST(Schedule, RunConditionsOfSystemsAndSetsDecideEachRun) {
    World world;
    world.insert_resource(Log{});
    world.insert_resource(Switch{});
    int set_condition_runs = 0;
    Schedule schedule(Update{});
    schedule.add_systems(logging("gated").run_if([](Res<Switch> s) { return s->on; }));
    schedule.add_systems(logging("always"));
    schedule.add_systems(group(logging("member1"), logging("member2")).in_set("gated_set"));
    // The set's condition is the opposite of the one on gated, so each run skips one side and lets
    // the other through.
    schedule.configure_set(set("gated_set").run_if([&set_condition_runs](Res<Switch> s) {
        ++set_condition_runs;
        return !s->on;
    }));

    schedule.run(world);
    world.resource_mut<Switch>()->on = true;
    schedule.run(world);
    // The first three entries are from the run with the switch off, the last two from the run with
    // it on. Asking the set's condition per member would make the counter below 4 instead of 2.
    const std::vector<std::string> expected{"always", "member1", "member2", "gated", "always"};
    EXPECT_EQ(world.resource<Log>().entries, expected);
    // Once per schedule run, however many members the set has.
    EXPECT_EQ(set_condition_runs, 2);
}

TEST(Schedule, SystemNamesFollowRunOrder) {
    Schedule schedule(Update{});
    schedule.add_systems(logging("second").after("first"));
    schedule.add_systems(logging("first"));
    // The names come out in run order although the schedule has been neither run nor explicitly
    // initialized.
    EXPECT_EQ(schedule.system_names(), (std::vector<std::string>{"first", "second"}));
}

TEST(MainScheduleOrder, LabelsGoInWhereAPluginPutsThem) {
    struct MultibodyUpdate {};
    struct PostMultibodyUpdate {};
    App app;
    app.insert_resource(Log{});
    // This is a reference to the app's own resource, so the insertions below change what update()
    // runs.
    MainScheduleOrder& order = app.world().resource_mut<MainScheduleOrder>().write();
    order.insert_after(Update{}, MultibodyUpdate{});
    // The anchor is the label inserted just before, so a plugin can build on a place that another
    // one created.
    order.insert_after(MultibodyUpdate{}, PostMultibodyUpdate{});
    const auto add = [&](const ScheduleLabel& label, const std::string& name) { app.add_systems(label, logging(name)); };
    // Systems are added in the reverse of the run order, so the log can come out right only
    // through the schedule order.
    add(Render{}, "Render");
    add(Last{}, "Last");
    add(PostUpdate{}, "PostUpdate");
    add(PostMultibodyUpdate{}, "PostMultibodyUpdate");
    add(MultibodyUpdate{}, "MultibodyUpdate");
    add(Update{}, "Update");
    add(PreUpdate{}, "PreUpdate");
    add(First{}, "First");
    add(PostStartup{}, "PostStartup");
    add(Startup{}, "Startup");
    add(PreStartup{}, "PreStartup");
    app.update();
    app.update();
    const std::vector<std::string> frame{"First", "PreUpdate", "Update", "MultibodyUpdate", "PostMultibodyUpdate",
                                         "PostUpdate", "Last", "Render"};
    // The three startup schedules run once, ahead of the first frame. With two frames of eight
    // schedules the log has 3 + 2 * 8 = 19 entries.
    std::vector<std::string> expected{"PreStartup", "Startup", "PostStartup"};
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(app.world().resource<Log>().entries, expected);
    EXPECT_EQ(ScheduleLabel(MultibodyUpdate{}).name(), "MultibodyUpdate");
    // An anchor that is not in the order panics, so the new label cannot be lost silently.
    EXPECT_THROW(order.insert_after(ScheduleLabel::of<SetA>(), SetB{}), vorrik_utils::Panic);
}

}  // namespace
}  // namespace render_platform::app
