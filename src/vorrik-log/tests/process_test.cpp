// The one test of the process-wide start-up: the process slots can be set
// once, so this sequence is the only code of the test binary touching them.

#include <vorrik_log/log.hpp>
#include <vorrik_log/runtime.hpp>

#include "support.hpp"

#include <vorrik_utils/error.hpp>

#include <gtest/gtest.h>

namespace vorrik_log {
namespace {

// Runs start-up, a second start-up, logging and sink replacement in one sequence, because each
// step builds on the process state left by the one before.
TEST(ProcessLogging, InitializeTwiceThenLog) {
    EXPECT_EQ(runtime::controller(), nullptr);
    const auto first = runtime::initialize(Level::info);
    ASSERT_TRUE(std::holds_alternative<runtime::Installed>(first));
    runtime::LogController* controller = runtime::controller();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(std::get<runtime::Installed>(first).controller, controller);

    const auto second = runtime::initialize(Level::warn);
    ASSERT_TRUE(std::holds_alternative<runtime::Installed>(second));
    // The second call installs nothing new: the controller from the first call stays and only
    // takes over the new base level.
    EXPECT_EQ(controller->base_level(), Level::warn);

    auto sink = std::make_shared<testing::CollectingSink>();
    auto guard = controller->register_sink(sink);
    info("rararerud::test", "not shown {}", 1);
    // Must stay directly above the warn call, whose line number it predicts for the location check
    // below.
    const int line = __LINE__ + 1;
    warn("rararerud::test", "shown {} {}", 2, std::string("x"));
    // Goes through the plain logger interface and not the event functions, so its arrival in the
    // sink shows that the two are bridged.
    facade::process_logger().log({Level::error, "vulkan", "device lost", std::nullopt, std::nullopt, std::nullopt});
    // The new sink is registered before the assignment releases the old guard, so the error below
    // reaches the new sink only and `sink` keeps two records.
    guard = controller->register_sink(std::make_shared<testing::CollectingSink>());  // drops `sink`
    error("vulkan", "not for the dropped sink");

    const auto records = sink->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "shown 2 x");
    EXPECT_EQ(records[0].target, "rararerud::test");
    EXPECT_EQ(records[0].level, Level::warn);
    ASSERT_TRUE(records[0].file.has_value());
    EXPECT_TRUE(records[0].file->ends_with("process_test.cpp")) << *records[0].file;
    EXPECT_EQ(records[0].line, static_cast<std::uint32_t>(line));
    EXPECT_EQ(records[1].message, "device lost");
    EXPECT_EQ(records[1].target, "vulkan");

    // The slot is already taken, so a second subscriber is refused with false. A null one is a
    // programming error and panics, even though the slot is occupied.
    EXPECT_FALSE(facade::global_default().set(std::make_shared<facade::Stack>()));
    EXPECT_THROW(facade::global_default().set(nullptr), vorrik_utils::Panic);
}

}  // namespace
}  // namespace vorrik_log
