// The profiler's history rings, the queue drained into them, the value
// and time labels of its plots and the config window's metric selection.

#include <render_toolkit/ui/profiler/draw_cache.hpp>
#include <render_toolkit/ui/profiler/line_plot.hpp>
#include <render_toolkit/ui/profiler/profiler_plugin.hpp>

#include <render_platform/app/world.hpp>
#include <tarquen_profiler/custom_metrics.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace render_toolkit::ui::profiler {
namespace {

namespace metrics = tarquen_profiler::custom_metrics::enable;

// The ring's values from oldest to newest.
std::vector<double> values(const SampleRing& ring) {
    std::vector<double> out;
    for (std::size_t i = 0; i < ring.size(); ++i) out.push_back(ring[i].value);
    return out;
}

// Records the values 1 to samples under one path. The capacity is set first, because a ring takes
// its room when its path is first recorded.
DrawCache recorded(std::size_t capacity, const char* path, int samples) {
    DrawCache cache;
    cache.capacity = capacity;
    for (int i = 1; i <= samples; ++i) cache.record(metrics::CustomMetric(path, i));
    return cache;
}

// Five samples into room for three: 4 pushes out 1, and 5 pushes out 2.
TEST(ProfilerHistory, AFullRingDropsItsOldestSample) {
    const DrawCache cache = recorded(3, "step", 5);
    EXPECT_EQ(values(cache.history.at("step")), (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(cache.history.at("step").capacity(), 3u);
}

// Covers shrinking below the sample count, shrinking with room to spare, growing a ring that has
// already dropped samples, and a capacity of zero.
TEST(ProfilerHistory, ResizingKeepsTheNewestSamplesAndMakesExactlyTheRoom) {
    struct Case {
        std::size_t before;
        int samples;
        std::size_t after;
        std::vector<double> kept;
        std::size_t room;
    };
    // The third case holds only 3 to 6 before it grows, as room for 4 has already lost 1 and 2. In
    // the last, capacity 0 is raised to 1, so the newest sample survives.
    for (const Case& c : {Case{10, 7, 4, {4, 5, 6, 7}, 4}, Case{10, 3, 4, {1, 2, 3}, 4}, Case{4, 6, 9, {3, 4, 5, 6}, 9},
                          Case{10, 7, 0, {7}, 1}}) {
        DrawCache cache = recorded(c.before, "a", c.samples);
        // A second path shows that the resize reaches each ring and not just the first.
        cache.record(metrics::CustomMetric("b", -1.0));
        cache.capacity = c.after;
        cache.resize();
        EXPECT_EQ(values(cache.history.at("a")), c.kept) << c.before << " to " << c.after;
        EXPECT_EQ(cache.history.at("a").capacity(), c.room);
        EXPECT_EQ(values(cache.history.at("b")), std::vector<double>{-1.0});
        // A grown ring takes new samples without dropping until it is full.
        cache.record(metrics::CustomMetric("a", 100.0));
        EXPECT_EQ(values(cache.history.at("a")).back(), 100.0);
        // In the first case the ring is full with 4 of 4 and stays at 4; in the third it goes from
        // 4 to 5 of 9.
        EXPECT_EQ(cache.history.at("a").size(), std::min(c.kept.size() + 1, c.room));
    }
}

// The two samples of "step" are queued with another path between them, so the test also shows that
// they meet in one ring in queue order.
TEST(ProfilerHistory, DrainingEmptiesTheQueueIntoOneRingPerPathInPathOrder) {
    metrics::MetricsQueue queue(16);
    for (const auto& [path, value] : std::vector<std::pair<const char*, double>>{{"step", 1}, {"broad", 2}, {"step", 3}, {"narrow", 4}}) {
        queue.force_push(metrics::CustomMetric(path, value));
    }
    DrawCache cache;
    cache.drain(queue);
    // An empty pop is what ends the drain, so nothing may be left.
    EXPECT_FALSE(queue.pop().has_value());
    std::vector<std::string> paths;
    for (const auto& [path, ring] : cache.history) paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"broad", "narrow", "step"}));
    EXPECT_EQ(values(cache.history.at("step")), (std::vector<double>{1, 3}));
}

// Checks both notations, the shortened exponent and the limit on decimals.
TEST(ProfilerPlot, ValueMarksFollowTheGroupsDecimalsAndNotation) {
    struct Case {
        double value;
        std::uint32_t decimals;
        bool e_notation;
        const char* label;
    };
    // 123 with one decimal is 1.23e+02 rounded and shortened to 1.2e2. Zero keeps one exponent
    // digit, and 11 decimals are held to 10.
    for (const Case& c : {Case{0.5, 3, false, "0.500"}, Case{0.5, 3, true, "5.000e-1"}, Case{123.0, 1, true, "1.2e2"},
                          Case{0.0, 2, true, "0.00e0"}, Case{-0.00123, 2, true, "-1.23e-3"}, Case{2.0, 0, false, "2"},
                          Case{1.25e12, 0, true, "1e12"}, Case{0.5, 11, false, "0.5000000000"}}) {
        EXPECT_EQ(value_label(c.value, ValueAxis{c.decimals, c.e_notation}), c.label) << c.value;
    }
    EXPECT_EQ(time_label(-1.5), "-1.50s");
    EXPECT_EQ(time_label(0.0), "0.00s");
}

// The filter may match anywhere in a path, so "substep" counts as well as "step/solve".
TEST(ProfilerConfigWindow, SelectAllAddsThePathsContainingTheFilter) {
    DrawCache cache;
    for (const char* path : {"step", "broad_phase", "step/solve", "narrow", "substep"}) cache.record(metrics::CustomMetric(path, 1.0));
    // "fps" is not in the history, so its presence afterwards shows that selecting keeps earlier
    // choices.
    GroupConfig group{"Perf1", {"fps"}};
    select_matching(group, cache, "step");
    EXPECT_EQ(group.metrics, (std::set<std::string>{"fps", "step", "step/solve", "substep"}));
    select_matching(group, cache, "");
    // The five recorded paths and "fps".
    EXPECT_EQ(group.metrics.size(), 6u);
}

// The counts lie around multiples of ten, where the integer division steps: 9 / 10 + 1 = 1, 10 /
// 10 + 1 = 2.
TEST(ProfilerConfigWindow, TenPathsGoToAColumn) {
    for (const auto& [paths, columns] : std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {9, 1}, {10, 2}, {25, 3}, {30, 4}}) {
        EXPECT_EQ(metric_columns(paths), columns) << paths;
    }
}

// Runs the system on a world that has both resources but no Gui, first shown and then hidden.
TEST(ProfilerSystem, WithoutAGuiItLogsOnceAFrameAndLeavesTheQueue) {
    vorrik_log::testing::LogCapture log("render_toolkit::ui::profiler");
    render_platform::app::World world;
    ProfilerConfig config;
    config.show = true;
    world.insert_resource(std::move(config));
    world.insert_resource(DrawCache{});
    metrics::MetricsQueue& queue = metrics::get_metrics_cache();
    // The queue belongs to the whole process, so metrics left by earlier code are removed before
    // the test counts on its contents.
    while (queue.pop()) {
    }
    queue.force_push(metrics::CustomMetric("step", 1.0));
    profiler_ui_stats(world);
    // The second call stands for a second frame; the error is logged again, not just the first
    // time.
    profiler_ui_stats(world);
    EXPECT_TRUE(world.resource<DrawCache>().history.empty());
    // Also takes the metric out, so the later pop can only find the one pushed after hiding.
    EXPECT_TRUE(queue.pop().has_value());
    // Messages are compared only when the capture is in place; the queue checks hold without it.
    if (log.installed()) {
        EXPECT_EQ(log.messages(), (std::vector<std::string>{"No GUI context available", "No GUI context available"}));
    }
    // Hidden, it neither logs nor drains.
    world.resource_mut<ProfilerConfig>()->show = false;
    queue.force_push(metrics::CustomMetric("step", 2.0));
    profiler_ui_stats(world);
    EXPECT_TRUE(queue.pop().has_value());
    if (log.installed()) {
        // Still the two messages from the shown frames.
        EXPECT_EQ(log.messages().size(), 2u);
    }
}

}  // namespace
}  // namespace render_toolkit::ui::profiler
