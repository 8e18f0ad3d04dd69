/*
 * Tests the application's run loop, exit codes, error handling and plug-in lifecycle. Most cases
 * build an App with small systems that record into resources or captured locals, run it, and
 * compare the records with exact lists. Loop timing uses a fake clock that the test's own systems
 * advance, so no real time is waited for. Log text is checked through a LogCapture, which is
 * created before the App so that it sees everything the run logs.
 */
#include <render_platform/app/app.hpp>
#include <render_platform/app/testing/fake_clock.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace render_platform::app {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

using testing::FakeClock;

struct Frames {
    int count = 0;
    std::vector<Clock::Instant> starts;
};

// Traces five frames against a 20 ms period. They start at 0, 20, 40, 60 and 90 ms: the first
// three work 7 ms and sleep 13, the fourth overruns with 30 ms and the fifth starts at once.
TEST(LoopRunner, FramesStartAtLeastOnePeriodApartAndTheRunnerSleepsTheRest) {
    auto clock = std::make_shared<FakeClock>();
    App app;
    app.insert_resource(FrameClock{clock});
    app.init_resource<Frames>();
    app.add_plugins(ScheduleRunnerPlugin::run_loop(milliseconds(20)));
    // Frame work takes 7 ms on the fake clock, the fourth frame 30 ms.
    app.add_systems(First{}, system("record", [clock](ResMut<Frames> frames) {
                        frames->starts.push_back(clock->now());
                    }));
    app.add_systems(Update{}, system("work", [clock](ResMut<Frames> frames, EventWriter<AppExit> exit) {
                        ++frames->count;
                        // The count was raised just above, so the value 4 means the fourth frame.
                        clock->advance(frames->count == 4 ? milliseconds(30) : milliseconds(7));
                        if (frames->count == 5) exit.send(AppExit::success());
                    }));
    EXPECT_EQ(app.run(), AppExit::success());

    const Frames& frames = app.world().resource<Frames>();
    ASSERT_EQ(frames.starts.size(), 5u);
    for (std::size_t i = 1; i < frames.starts.size(); ++i) {
        EXPECT_GE(frames.starts[i] - frames.starts[i - 1], milliseconds(20)) << i;
    }
    // No sleep after the slow frame, none after the last.
    EXPECT_EQ(clock->sleeps, (std::vector<nanoseconds>{milliseconds(13), milliseconds(13), milliseconds(13)}));
}

// Success is sent first and a second error last, so neither the first event nor the last one
// decides: 130 wins as the first error.
TEST(App, ExitCodeIsTheFirstErrorAsked) {
    App app;
    app.add_systems(Update{}, system("exit", [](EventWriter<AppExit> exit) {
                        exit.send(AppExit::success());
                        exit.send(AppExit::error(130));
                        exit.send(AppExit::error(3));
                    }));
    const AppExit exit = app.run();
    EXPECT_TRUE(exit.is_error());
    EXPECT_EQ(exit.code(), 130);
}

struct Panics {
    std::vector<std::string> messages;
};

TEST(App, EscapingExceptionIsLoggedTriggersPanicEventAndEndsWithAnErrorExit) {
    vorrik_log::testing::LogCapture capture(kLogTarget);
    App app;
    app.init_resource<Panics>();
    app.add_plugins(ScheduleRunnerPlugin::run_loop(nanoseconds(0)));
    app.add_observer(observer("test::on_panic", [](Trigger<PanicEvent> panic, Commands commands) {
        // The observer only queues the write. That the message is found after run returns shows
        // that commands queued by a panic observer are still applied.
        commands.queue_fn("test::record_panic", [message = panic.event().message](World& world) {
            world.resource_mut<Panics>()->messages.push_back(message);
        });
    }));
    int runs = 0;
    app.add_systems(Update{}, system("test::boom", [&runs] {
                        // Two frames pass normally and the third throws, so runs also proves that
                        // no further frame follows the exception.
                        if (++runs == 3) throw std::runtime_error("boom");
                    }));
    const AppExit exit = app.run();
    EXPECT_EQ(exit, AppExit::error(1));
    EXPECT_EQ(runs, 3);
    // The message joins the system's name and the exception's text, and the log line repeats it
    // after its own prefix.
    EXPECT_EQ(app.world().resource<Panics>().messages, (std::vector<std::string>{"test::boom: boom"}));
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"the application stopped: test::boom: boom"}));
}

struct Missing {};
struct Counter {
    int value = 0;
};

// Contrasts two ways to miss a resource. A missing parameter skips the system and is logged once;
// a request inside the body throws in each frame and is logged each time. Neither ends the
// application.
TEST(App, MissingResourceSkipsTheSystemAndIsLoggedOnce) {
    vorrik_log::testing::LogCapture capture(kLogTarget);
    App app;
    app.init_resource<Counter>();
    app.add_systems(Update{}, system("test::needs_missing", [](Res<Missing>, ResMut<Counter> counter) { ++counter->value; }));
    app.add_systems(Update{}, system("test::asks_inside", [](World& world) {
                        world.resource<Missing>();
                        // Not reached, because the line above throws. An increment from here or
                        // from the skipped system would show in the total.
                        ++world.resource_mut<Counter>()->value;
                    }));
    app.add_systems(Update{}, system("test::goes_on", [](ResMut<Counter> counter) { counter->value += 100; }));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(app.update_guarded(), std::nullopt);
    // Three frames of 100 from the last system, and nothing from the other two.
    EXPECT_EQ(app.world().resource<Counter>().value, 300);
    const std::string text = "Resource does not exist: render_platform::app::{anonymous}::Missing";
    // Four entries: one for the skipped system and three for the one that throws, one in each
    // frame.
    const std::vector<std::string> expected{"test::needs_missing: " + text, "test::asks_inside: " + text,
                                            "test::asks_inside: " + text, "test::asks_inside: " + text};
    EXPECT_EQ(capture.messages(), expected);
}

TEST(App, RunsOnAThreadOfItsOwnAndAnExceptionEndsItWithAnErrorExit) {
    // Written by the thread and read only after join, so it needs no lock.
    std::optional<AppExit> exit;
    std::thread thread([&exit] {
        App app;
        app.add_plugins(ScheduleRunnerPlugin::run_loop(nanoseconds(0)));
        // An int carries no message and is no std::exception, so this covers the catch-all path.
        app.add_systems(Update{}, system("test::throws", [] { throw 42; }));
        exit = app.run();
    });
    thread.join();
    EXPECT_EQ(exit, AppExit::error(1));
}

TEST(App, ScheduleCycleEndsTheRunBeforeTheFirstFrame) {
    App app;
    int runs = 0;
    app.add_systems(Startup{}, system("test::counted", [&runs] { ++runs; }));
    // Each system must run after the other, so no order exists. The cycle is in Update, yet the
    // Startup system must not run either: the schedules are checked before the first one starts.
    app.add_systems(Update{}, system("a", [] {}).after("b"), system("b", [] {}).after("a"));
    EXPECT_EQ(app.run(), AppExit::error(1));
    EXPECT_EQ(runs, 0);
}

struct Order {
    std::vector<std::string> steps;
};

// Writes each lifecycle call with its tag into Order, so a test can compare one list for the whole
// application.
class RecordingPlugin : public Plugin {
public:
    explicit RecordingPlugin(std::string tag = "r") : tag_(std::move(tag)) {}
    // build creates the resource if needed, as any of the plug-ins may come first. finish and
    // cleanup can rely on it.
    void build(App& app) override { app.world().init_resource<Order>().steps.push_back("build " + tag_); }
    void finish(App& app) override { app.world().resource_mut<Order>()->steps.push_back("finish " + tag_); }
    void cleanup(App& app) override { app.world().resource_mut<Order>()->steps.push_back("cleanup " + tag_); }

private:
    std::string tag_;
};

// Inherits the recording but is a type of its own, so it can stand beside RecordingPlugin although
// both are unique.
class OtherPlugin : public RecordingPlugin {
public:
    OtherPlugin() : RecordingPlugin("o") {}
};

class RepeatablePlugin : public RecordingPlugin {
public:
    RepeatablePlugin() : RecordingPlugin("p") {}
    // Lets the same type be added twice, which the lifecycle test expects to build, finish and
    // clean up twice.
    bool is_unique() const override { return false; }
};

class ThirdPlugin : public RecordingPlugin {
public:
    ThirdPlugin() : RecordingPlugin("t") {}
};

class TestGroup : public NamedPluginGroup<TestGroup> {
public:
    PluginGroupBuilder build() override {
        PluginGroupBuilder builder(name());
        builder.add(RecordingPlugin()).add(OtherPlugin());
        return builder;
    }
};

TEST(Plugins, LifecycleRunsInAddOrderAndUniquenessIsByType) {
    App app;
    app.add_plugins(RecordingPlugin(), OtherPlugin(), RepeatablePlugin(), RepeatablePlugin());
    EXPECT_TRUE(app.is_plugin_added<OtherPlugin>());
    EXPECT_FALSE(app.is_plugin_added<ThirdPlugin>());
    try {
        // The refused plug-in must not be built: the expected list below has just one "build o".
        app.add_plugins(OtherPlugin());
        FAIL() << "second add accepted";
    } catch (const DuplicatePluginError& error) {
        EXPECT_STREQ(error.what(),
                     "plugin was already added to the application: render_platform::app::{anonymous}::OtherPlugin");
    }
    app.finish();
    // All finish calls come before the first cleanup, and each phase keeps the order of adding.
    const std::vector<std::string> expected{"build r",  "build o",  "build p",   "build p",   "finish r",  "finish o",
                                            "finish p", "finish p", "cleanup r", "cleanup o", "cleanup p", "cleanup p"};
    EXPECT_EQ(app.world().resource<Order>().steps, expected);
}

TEST(Plugins, GroupMembersCanBeInsertedReplacedAndDisabled) {
    App app;
    PluginGroupBuilder builder = TestGroup().build();
    // The group starts as r, o. Adding t before o gives r, t, o; set replaces r in its place;
    // disabling o leaves its slot but keeps it from being built.
    builder.add_before<OtherPlugin>(ThirdPlugin()).set(RecordingPlugin("configured")).disable<OtherPlugin>();
    EXPECT_TRUE(builder.contains<OtherPlugin>());
    EXPECT_FALSE(builder.enabled<OtherPlugin>());
    // Changing a plug-in that the group does not hold panics instead of being ignored.
    EXPECT_THROW(builder.disable<RepeatablePlugin>(), vorrik_utils::Panic);
    try {
        builder.set(RepeatablePlugin());
    } catch (const vorrik_utils::Panic& error) {
        EXPECT_STREQ(error.what(),
                     "plugin render_platform::app::{anonymous}::RepeatablePlugin does not exist in group "
                     "render_platform::app::{anonymous}::TestGroup");
    }
    builder.finish(app);
    // Finishing the builder only adds the plug-ins to the application, so there are build steps
    // but no finish or cleanup steps.
    EXPECT_EQ(app.world().resource<Order>().steps, (std::vector<std::string>{"build configured", "build t"}));
    EXPECT_FALSE(app.is_plugin_added<OtherPlugin>());
}

}  // namespace
}  // namespace render_platform::app
