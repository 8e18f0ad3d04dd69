/*
 * Checks start-up and the LogController that start-up yields. Each Runtime test builds its own
 * pair of slots, so the outcomes that are final within a process can be tried side by side:
 * installed by us, owned by a host's subscriber or logger, or failed. The LogController tests skip
 * the Runtime and connect a controller to a filter layer directly, to see that a level change
 * takes effect completely or not at all. The last test runs logging, registration and level
 * changes at once.
 */
#include <vorrik_log/filter.hpp>
#include <vorrik_log/runtime.hpp>

#include "support.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace vorrik_log::runtime {
namespace {

using facade::Level;
using testing::CollectingSink;
using testing::TestEvent;

// A runtime over slots of its own, as if it were a fresh process.
struct Process {
    // The slots come before the runtime because members are initialized in this order and the
    // runtime is given both slots.
    facade::SubscriberSlot subscribers;
    facade::LoggerSlot loggers;
    Runtime runtime{subscribers, loggers};

    // Sends the event through the subscriber slot, as a logging call would, so the installed
    // filter applies.
    void emit(Level level, std::string_view text) const {
        const TestEvent e(level, "rararerud::test", text);
        subscribers.emit(e.event());
    }
};

// Gives nullptr for any outcome other than Installed, which lets the tests compare controllers
// directly.
LogController* installed(const InitOutcome& outcome) {
    const auto* value = std::get_if<Installed>(&outcome);
    return value != nullptr ? value->controller : nullptr;
}

TEST(Runtime, EveryInitializeLeavesItsLevelActive) {
    Process process;
    EXPECT_EQ(process.runtime.controller(), nullptr);
    LogController* first = installed(process.runtime.initialize(Level::warn));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(process.runtime.controller(), first);
    auto sink = std::make_shared<CollectingSink>();
    // Has to be kept in a variable: a guard that is discarded unregisters its sink at once.
    const auto guard = first->register_sink(sink);

    process.emit(Level::info, "dropped");
    // All four threads ask for the same level, so the result does not depend on their order; each
    // must get the controller that already exists.
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] { EXPECT_EQ(installed(process.runtime.initialize(Level::info)), first); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(first->base_level(), Level::info);
    process.emit(Level::info, "kept");
    process.emit(Level::debug, "dropped");

    EXPECT_EQ(sink->messages(), (std::vector<std::string>{"kept"}));
}

class HostLogger : public facade::Logger {
public:
    void log(const facade::LoggerRecord&) override {}
};

TEST(Runtime, BridgesTheProcessLogger) {
    Process process;
    LogController* controller = installed(process.runtime.initialize(Level::info));
    ASSERT_NE(controller, nullptr);
    auto sink = std::make_shared<CollectingSink>();
    const auto guard = controller->register_sink(sink);

    // Start-up has filled the logger slot as well as the subscriber slot, so a host that comes
    // later is refused.
    EXPECT_FALSE(process.loggers.set(std::make_shared<HostLogger>()));  // the bridge holds the slot
    // Bridged records pass the same filter: debug lies below the base level of info, so only the
    // shaderc warning arrives.
    process.loggers.log({Level::debug, "vulkan", "dropped", std::nullopt, std::nullopt, std::nullopt});
    process.loggers.log({Level::warn, "shaderc", "from the logger", "shaderc::compile", "compile.c", 7});

    const auto records = sink->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].target, "shaderc");
    // The bridge gives its events a fixed name, while target, module path, file and line come from
    // the logger record.
    EXPECT_EQ(records[0].name, "log event");
    EXPECT_EQ(records[0].message, "from the logger");
    // The location travels as `log.` fields inside the event; it must show up in the metadata and
    // not a second time here.
    EXPECT_EQ(records[0].fields, "");
    EXPECT_EQ(records[0].module_path, "shaderc::compile");
    EXPECT_EQ(records[0].file, "compile.c");
    EXPECT_EQ(records[0].line, 7u);
}

class HostSubscriber : public facade::Subscriber {
public:
    bool enabled(const facade::Event&) const override { return true; }
    // Copies the target, since the metadata holds only views that need not outlast the event.
    void event(const facade::Event& event) override { targets.emplace_back(event.normalized().target); }
    std::vector<std::string> targets;
};

// A host that set its subscriber first keeps control of logging: initialize reports this and
// creates no controller. The logger bridge is still put in place, so records from the plain logger
// reach the host.
TEST(Runtime, HostSubscriberOwnsLoggingAndReceivesBridgedRecords) {
    Process process;
    auto host = std::make_shared<HostSubscriber>();
    ASSERT_TRUE(process.subscribers.set(host));

    const InitOutcome outcome = process.runtime.initialize(Level::info);
    ASSERT_TRUE(std::holds_alternative<ExternallyOwned>(outcome));
    EXPECT_EQ(std::get<ExternallyOwned>(outcome).owner, ExternalOwner::Subscriber);
    EXPECT_EQ(debug_name(ExternalOwner::Subscriber), "Subscriber");
    EXPECT_EQ(process.runtime.controller(), nullptr);

    // Trace is below the requested info, yet it arrives, because the host's own enabled decides
    // and accepts everything.
    process.loggers.log({Level::trace, "winit", "m", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(host->targets, (std::vector<std::string>{"winit"}));
    // Asking again with another level does not change who owns logging.
    EXPECT_TRUE(std::holds_alternative<ExternallyOwned>(process.runtime.initialize(Level::debug)));
}

// The logger slot is tried before the subscriber slot. When a host already holds the first,
// start-up stops there, and the subscriber slot stays free for the host.
TEST(Runtime, HostLoggerOwnsLoggingAndSubscriberIsNotAttempted) {
    Process process;
    ASSERT_TRUE(process.loggers.set(std::make_shared<HostLogger>()));
    const InitOutcome outcome = process.runtime.initialize(Level::info);
    ASSERT_TRUE(std::holds_alternative<ExternallyOwned>(outcome));
    EXPECT_EQ(std::get<ExternallyOwned>(outcome).owner, ExternalOwner::Logger);
    EXPECT_EQ(debug_name(ExternalOwner::Logger), "Logger");
    EXPECT_EQ(process.runtime.controller(), nullptr);
    EXPECT_FALSE(process.subscribers.is_set());
}

TEST(Runtime, FailedStartUpIsFinal) {
    Process process;
    const std::string message =
        R"(invalid base log level: invalid directive "9": unknown level "9" (expected trace, debug, info, warn or error))";
    // The second pass asks for a valid level and still gets the message about 9, so the first
    // failure is remembered and start-up is not tried again.
    for (Level level : {static_cast<Level>(9), Level::info}) {
        try {
            process.runtime.initialize(level);
            ADD_FAILURE() << "initialized";
        } catch (const InitError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    EXPECT_EQ(process.runtime.controller(), nullptr);
    EXPECT_FALSE(process.subscribers.is_set());
}

// A controller over a filter layer of the test's own.
struct Controlled {
    // The layer's first filter and the controller use the same configuration text, because the
    // controller builds a new filter from its own copy on every level change. The router is a
    // fresh one without sinks.
    explicit Controlled(std::string_view variable)
        : layer(std::make_shared<facade::ReloadLayer>(
              filter::build_filter(config::FilterConfig::from_text(variable), Level::info))),
          controller(config::FilterConfig::from_text(variable), layer->handle(), sink::SinkRouter(), Level::info) {}

    bool passes(Level level) const {
        const TestEvent e(level, "rararerud");
        return layer->enabled(e.event());
    }

    // Must stay ahead of the controller, whose initializer takes a handle from it.
    std::shared_ptr<facade::ReloadLayer> layer;
    LogController controller;
};

TEST(LogController, ConfiguredBareLevelSurvivesBaseLevelChanges) {
    Controlled c("warn");
    for (Level level : {Level::trace, Level::error}) {
        c.controller.set_base_level(level);
        // The base level is stored and reported as requested even though the configured `warn`
        // hides its effect.
        EXPECT_EQ(c.controller.base_level(), level);
        EXPECT_FALSE(c.passes(Level::info));
        EXPECT_TRUE(c.passes(Level::warn));
    }
}

TEST(LogController, FailedChangeLeavesFilterAndLevelUnchanged) {
    Controlled c("");
    c.controller.set_base_level(Level::debug);
    try {
        // 5 is no valid level, so building the new filter fails before anything is replaced: level
        // and filter both stay at debug.
        c.controller.set_base_level(static_cast<Level>(5));
        ADD_FAILURE() << "changed";
    } catch (const ControlError& error) {
        EXPECT_EQ(std::string(error.what()),
                  R"(invalid base log level: invalid directive "5": unknown level "5" (expected trace, debug, info, warn or error))");
    }
    EXPECT_EQ(c.controller.base_level(), Level::debug);
    EXPECT_TRUE(c.passes(Level::debug));

    // Destroys the layer while the controller still has a handle to it, so the next change builds
    // its filter but finds nowhere to put it.
    c.layer.reset();
    try {
        c.controller.set_base_level(Level::error);
        ADD_FAILURE() << "changed";
    } catch (const ControlError& error) {
        EXPECT_EQ(std::string(error.what()), "failed to reload process log filter: the filter layer no longer exists");
    }
    // The level is unchanged after this failure too, so base_level never names a filter that was
    // not installed.
    EXPECT_EQ(c.controller.base_level(), Level::debug);
}

}  // namespace
}  // namespace vorrik_log::runtime

namespace vorrik_log::runtime {
namespace {

TEST(LogController, ConcurrentLoggingRegistrationAndLevelChanges) {
    auto layer = std::make_shared<facade::ReloadLayer>(filter::build_filter({}, Level::info));
    const sink::SinkRouter router;
    // The stack holds a copy of the router and the controller another. Copies share one registry,
    // so a sink registered through the controller receives the stack's events.
    facade::Stack stack = facade::Stack().with(layer).with(std::make_shared<sink::SinkRouter>(router));
    LogController controller({}, layer->handle(), router, Level::info);
    auto sink = std::make_shared<CollectingSink>();
    const auto guard = controller.register_sink(sink);

    constexpr int per_thread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < per_thread; ++i) {
                const TestEvent e(Level::warn, "rararerud");
                if (stack.enabled(e.event())) stack.event(e.event());
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 100; ++i) {
            controller.set_base_level(i % 2 == 0 ? Level::trace : Level::info);
            // The guard ends with each pass, so sinks come and go while other threads are taking
            // snapshots.
            const auto extra = controller.register_sink(std::make_shared<CollectingSink>());
        }
    });
    for (auto& thread : threads) thread.join();
    // Four threads with 500 warnings each make 2000 records; a smaller number would mean that a
    // filter change or a registration lost an event.
    EXPECT_EQ(sink->records().size(), 4u * per_thread);  // warn passes every base level used
}

}  // namespace
}  // namespace vorrik_log::runtime
