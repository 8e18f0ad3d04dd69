/*
 * Checks how build_filter layers its three sources: the base level, then the built-in directives,
 * then the configured ones. Later layers win for the same scope, which the tests observe by asking
 * the finished filter about single events. Unlike a bad configuration text, a bad base level or
 * built-in directive ends in a BuildError.
 */
#include <vorrik_log/filter.hpp>

#include "support.hpp"

#include <gtest/gtest.h>

namespace vorrik_log::filter {
namespace {

using facade::Level;
using testing::TestEvent;

bool passes(const facade::Filter& filter, Level level, std::string_view target) {
    const TestEvent e(level, target);
    return filter.enabled(e.event());
}

TEST(BuildFilter, BaseLevelThenBuiltInThenConfigured) {
    const auto config = config::FilterConfig::from_text("vulkan=trace,rararerud::solver=debug");
    const facade::Filter filter = build_filter(config, Level::info);
    struct Case {
        Level level;
        std::string_view target;
        bool enabled;
    };
    // Only `vulkan` and `rararerud::solver` are configured here. `rararerud` shows the base level
    // of info, and the results for `shaderc` and the `event_loop` targets differ from that base,
    // so they show the built-in directives at work.
    const Case cases[] = {
        {Level::info, "rararerud", true},
        {Level::debug, "rararerud", false},
        {Level::debug, "rararerud::solver", true},
        {Level::trace, "vulkan", true},  // configured overrides built-in
        {Level::info, "shaderc", false},
        {Level::warn, "shaderc", true},
        {Level::warn, "event_loop::logic", false},
        {Level::error, "event_loop::logic", true},
        {Level::debug, "event_loop::source", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target << " " << facade::level_text(c.level));
        EXPECT_EQ(passes(filter, c.level, c.target), c.enabled);
    }
}

TEST(BuildFilter, ConfiguredBareLevelOverridesBaseLevel) {
    const auto config = config::FilterConfig::from_text("warn");
    // The two bases lie on either side of warn: with trace the configured level must tighten the
    // filter, with error it must loosen it.
    for (Level base : {Level::trace, Level::error}) {
        const facade::Filter filter = build_filter(config, base);
        EXPECT_FALSE(passes(filter, Level::info, "rararerud"));
        EXPECT_TRUE(passes(filter, Level::warn, "rararerud"));
    }
}

TEST(BuildFilter, ReportsUnparsableBaseLevelAndBuiltInDirective) {
    const config::FilterConfig empty;
    struct Case {
        Level level;
        std::string_view builtin;
        std::string_view message;
    };
    const Case cases[] = {
        {static_cast<Level>(7), builtin_directives,
         R"(invalid base log level: invalid directive "7": unknown level "7" (expected trace, debug, info, warn or error))"},
        {Level::info, "a=info,,b=loud,c=oops",
         R"(invalid built-in logging directive "b=loud": invalid directive "b=loud": unknown level "loud" (expected trace, debug, info, warn or error))"},
    };
    // In the second row the empty piece is passed over and the first bad directive, `b=loud`, ends
    // the build, so `c=oops` is never mentioned.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            build_filter(empty, c.level, c.builtin);
            ADD_FAILURE() << "built";
        } catch (const BuildError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace vorrik_log::filter
