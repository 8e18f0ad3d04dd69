/*
 * Checks the path from an event through SinkRouter to the sinks, and the LogRecord they receive.
 * CollectingSink keeps what arrives, while small sinks in this file throw or log from inside their
 * callback, to show that neither disturbs the other sinks. Guards decide how long a sink stays
 * registered, so most tests hold them in named variables until the end of the scope.
 */
#include <vorrik_log/facade/console.hpp>
#include <vorrik_log/sink/router.hpp>

#include "support.hpp"

#include <vorrik_utils/error.hpp>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>
#include <stdexcept>

namespace {

// Counts how often it is formatted, that is how often a message is rendered.
struct Counted {
    static inline int formatted = 0;
};

}  // namespace

// Specialized in front of the tests because the formatter must be known before an argument of this
// type is first stored. The counter rises with every rendering, so it shows work that the finished
// text alone would hide.
template <>
struct fmt::formatter<Counted> : fmt::formatter<std::string_view> {
    auto format(const Counted&, fmt::format_context& ctx) const {
        ++Counted::formatted;
        return fmt::formatter<std::string_view>::format("counted", ctx);
    }
};

namespace vorrik_log::sink {
namespace {

using facade::Level;
using testing::CollectingSink;
using testing::TestEvent;

// Calls the router directly without asking any filter, so the level has no influence on the
// result.
void route(SinkRouter& router, std::string_view text) {
    const TestEvent e(Level::info, "t", text);
    router.on_event(e.event());
}

TEST(SinkRouter, GuardKeepsSinkRegistered) {
    SinkRouter router;
    auto a = std::make_shared<CollectingSink>();
    auto b = std::make_shared<CollectingSink>();
    auto guard_a = router.register_sink(a);
    {
        auto guard_b = router.register_sink(b);
        // Ids start at 0 and rise by one with each registration.
        EXPECT_EQ(guard_a.id(), 0u);
        EXPECT_EQ(guard_b.id(), 1u);
        route(router, "both");
    }
    // guard_b ended with the block above, which alone was enough to unregister `b`.
    route(router, "only a");
    // The move leaves guard_a empty, so its destructor later has nothing left to remove.
    SinkGuard::unregister(std::make_unique<SinkGuard>(std::move(guard_a)));
    route(router, "none");
    EXPECT_EQ(a->messages(), (std::vector<std::string>{"both", "only a"}));
    EXPECT_EQ(b->messages(), (std::vector<std::string>{"both"}));
    // The returned guard is a temporary, so `b` is registered and removed again within this
    // statement. The number 2 is spent all the same.
    EXPECT_EQ(router.register_sink(b).id(), 2u);  // numbers are never reused
    EXPECT_THROW(router.register_sink(nullptr), vorrik_utils::Panic);
    // 3 and not 4: the null sink was refused before a number was taken.
    EXPECT_EQ(router.register_sink(b).id(), 3u);
}

// The guard does not keep the registry alive. When the router goes, the registry goes with it and
// drops the sink, and the guard's own release then finds no registry.
TEST(SinkRouter, GuardOutlivingItsRegistryDoesNothing) {
    auto sink = std::make_shared<CollectingSink>();
    std::optional<SinkGuard> guard;
    {
        SinkRouter router;
        guard.emplace(router.register_sink(sink));
    }
    EXPECT_EQ(sink.use_count(), 1);  // the registry released it
    guard.reset();
}

TEST(SinkRouter, BuildsNoRecordWithoutSinks) {
    SinkRouter router;
    const Counted counted;
    // Holds only a reference to `counted`, and the same arguments serve both events below.
    const auto stored = fmt::make_format_args(counted);
    const facade::Field fields[] = {{"message", facade::Message{"{}", stored}}};
    const facade::Metadata metadata{Level::info, "t", "event", std::nullopt, std::nullopt, std::nullopt};

    // The counter is static, so it is cleared before the first measurement.
    Counted::formatted = 0;
    router.on_event(facade::Event{metadata, fields});
    EXPECT_EQ(Counted::formatted, 0);

    auto a = std::make_shared<CollectingSink>();
    auto b = std::make_shared<CollectingSink>();
    const auto guard_a = router.register_sink(a);
    const auto guard_b = router.register_sink(b);
    router.on_event(facade::Event{metadata, fields});
    EXPECT_EQ(Counted::formatted, 1);  // one record for all sinks
    EXPECT_EQ(a->messages(), (std::vector<std::string>{"counted"}));
}

class ThrowingSink : public LogSink {
public:
    void on_record(const LogRecord&) override { throw std::runtime_error("sink failed"); }
};

// Two failing sinks stand between two working ones, so every event has to get past both throws to
// reach `after`. Three events make six throws but one line on stderr. The report is made once per
// process, so an earlier throw in the same run would use it up.
TEST(SinkRouter, ThrowingSinkIsIsolatedAndReportedOnce) {
    SinkRouter router;
    auto before = std::make_shared<CollectingSink>();
    const auto g1 = router.register_sink(before);
    const auto g2 = router.register_sink(std::make_shared<ThrowingSink>());
    const auto g3 = router.register_sink(std::make_shared<ThrowingSink>());
    auto after = std::make_shared<CollectingSink>();
    const auto g4 = router.register_sink(after);

    ::testing::internal::CaptureStderr();
    for (auto text : {"1", "2", "3"}) route(router, text);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vorrik-log suppressed a panic from a LogSink callback\n");
    EXPECT_EQ(before->messages().size(), 3u);
    EXPECT_EQ(after->messages().size(), 3u);
}

// Logs through the stack it is registered in, and registers and drops a
// sink, while handling a record.
class ReentrantSink : public LogSink {
public:
    ReentrantSink(facade::Subscriber& stack, const SinkRouter& router) : stack_(stack), router_(router) {}
    void on_record(const LogRecord& record) override {
        // Counted before the inner event is sent: if that event came back to this sink, the count
        // would exceed 1.
        ++calls;
        // Would deadlock if the router kept the registry lock while calling sinks. The new sink is
        // not in the current snapshot and is gone again when the callback returns.
        const auto guard = router_.register_sink(std::make_shared<CollectingSink>());
        const TestEvent inner(Level::warn, "inner", "from sink");
        if (stack_.enabled(inner.event())) stack_.event(inner.event());
        // The inner event must not have touched the record that is still being handled.
        EXPECT_EQ(record.message, "outer");
    }
    int calls = 0;

private:
    // References and not owners, so the stack and the router have to outlive every call to this
    // sink.
    facade::Subscriber& stack_;
    const SinkRouter& router_;
};

// The guard against re-entry belongs to the router, not to the stack, so the inner event still
// takes the way to the console.
TEST(SinkRouter, EventFromInsideASinkReachesConsoleButNoSink) {
    SinkRouter router;
    std::ostringstream console;
    facade::Stack stack = facade::Stack()
                              .with(std::make_shared<SinkRouter>(router))
                              .with(std::make_shared<facade::ConsoleLayer>(
                                  std::make_shared<spdlog::sinks::ostream_sink_st>(console)));
    auto reentrant = std::make_shared<ReentrantSink>(stack, router);
    auto collecting = std::make_shared<CollectingSink>();
    const auto g1 = router.register_sink(reentrant);
    const auto g2 = router.register_sink(collecting);

    const TestEvent outer(Level::info, "outer", "outer");
    stack.event(outer.event());

    EXPECT_EQ(reentrant->calls, 1);
    // The inner event is withheld from all sinks, not only from the one that logged it.
    EXPECT_EQ(collecting->messages(), (std::vector<std::string>{"outer"}));
    const std::string text = console.str();
    EXPECT_NE(text.find(" WARN inner: from sink\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" INFO outer: outer\n"), std::string::npos) << text;

    const TestEvent again(Level::info, "outer", "outer");
    stack.event(again.event());  // the flag was cleared: routing works again
    EXPECT_EQ(collecting->messages().size(), 2u);
}

// Mixes field types and puts the message between other fields, to show that it is taken out
// wherever it stands and that the rest keep their order.
TEST(LogRecord, FromEventRendersMessageAndFieldsInDebugForm) {
    const std::string_view name = "box";
    const auto stored = fmt::make_format_args(name);
    const facade::Field fields[] = {
        {"count", 3},     {"message", facade::Message{"made {}", stored}},
        {"mass", 1.0f},   {"label", "a \"b\""},
        {"ok", true},     {"log.target", "ignored"},
    };
    const facade::Metadata metadata{Level::warn, "rararerud::hl", "event", "rararerud::hl::compile", "hl.cpp", 12};
    const LogRecord record = LogRecord::from_event(facade::Event{metadata, fields});
    EXPECT_EQ(record.level, Level::warn);
    EXPECT_EQ(record.target, "rararerud::hl");
    EXPECT_EQ(record.name, "event");
    EXPECT_EQ(record.message, "made box");
    // In debug form 1.0f keeps its decimal part and quotes inside a string are escaped. The
    // `log.target` field is left out.
    EXPECT_EQ(record.fields, R"(count = 3 mass = 1.0 label = "a \"b\"" ok = true)");
    EXPECT_EQ(record.module_path, "rararerud::hl::compile");
    EXPECT_EQ(record.file, "hl.cpp");
    EXPECT_EQ(record.line, 12u);
    EXPECT_GT(record.timestamp.time_since_epoch().count(), 0);
}

TEST(LogRecord, SyntheticRecordHasNoLocation) {
    const LogRecord record = LogRecord::synthetic(Level::error, "editor", "saved");
    EXPECT_EQ(record.name, "vorrik.synthetic");
    EXPECT_EQ(record.target, "editor");
    EXPECT_EQ(record.message, "saved");
    EXPECT_EQ(record.level, Level::error);
    EXPECT_TRUE(record.fields.empty());
    // Each optional is tested for presence, so one that was set to an empty value would fail as
    // well.
    EXPECT_FALSE(record.module_path || record.file || record.line);
}

}  // namespace
}  // namespace vorrik_log::sink
