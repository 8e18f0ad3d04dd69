/*
 * Checks a diagnostic from the single measurement up to the running app. The first tests feed a
 * Diagnostic by hand and compare its history, plain average and smoothed value with closed forms,
 * mostly for the ramp 1, 2, ..., n. The store tests then cover lookup, order and replacement. The
 * last tests let FrameTimeDiagnosticsPlugin fill the store through App::update(), with a fake
 * clock where exact frame times matter, and reuse the ramp formula on the result.
 */
#include <render_platform/app/app.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <render_platform/app/diagnostics.hpp>
#include <render_platform/app/frame_time_diagnostics.hpp>
#include <render_platform/app/testing/fake_clock.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace render_platform::app {
namespace {

using std::chrono::milliseconds;

// The moving average of the ramp 1, 2, ..., n: it lags the ramp by
// (1 - a) / a once the start has decayed.
double smoothed_ramp(std::size_t n, double a) {
    // With d(n) the lag behind n, d(1) = 0 and d(n) = (1 - a) * (d(n - 1) + 1), which sums to the
    // subtracted term. For a = 0.5 and n = 2 this gives 2 - 1 * (1 - 0.5) = 1.5, the same as 1 +
    // 0.5 * (2 - 1). n must be at least 1, because n - 1 is unsigned, and a must not be 0.
    return static_cast<double>(n) - (1.0 - a) / a * (1.0 - std::pow(1.0 - a, static_cast<double>(n - 1)));
}

TEST(Diagnostic, HistoryAndSmoothingOfARampMatchTheirClosedForms) {
    struct Case {
        std::size_t history;
        double factor;
        std::size_t measurements;
    };
    // The cases sit below, at and just past a full history of 120. Factor 1.0 removes the lag, so
    // the smoothed value equals the newest one. The history of 1 with factor 0.5 shows that
    // smoothing remembers dropped measurements: after 1, 2, 3, 4 it is 3.125, while the plain
    // average is 4.
    for (const Case c : {Case{120, 2.0 / 121.0, 1}, Case{120, 2.0 / 121.0, 5}, Case{120, 2.0 / 121.0, 120}, Case{120, 2.0 / 121.0, 121},
                         Case{120, 2.0 / 121.0, 300}, Case{3, 1.0, 10}, Case{1, 0.5, 4}}) {
        SCOPED_TRACE(::testing::Message() << "history " << c.history << ", factor " << c.factor << ", n " << c.measurements);
        Diagnostic diagnostic =
            Diagnostic(DiagnosticPath("ramp")).with_max_history_length(c.history).with_smoothing_factor(c.factor);
        // Value and timestamp both come from i, so the newest measurement can be recognised by
        // either one.
        for (std::size_t i = 1; i <= c.measurements; ++i) {
            diagnostic.add_measurement({Clock::Instant(milliseconds(i)), static_cast<double>(i)});
        }
        // For history 120 and 300 measurements, 120 are kept: 181 to 300, whose mean is 300 - 119
        // / 2 = 240.5.
        const std::size_t kept = std::min(c.history, c.measurements);
        const double n = static_cast<double>(c.measurements);
        EXPECT_EQ(diagnostic.history_len(), kept);
        EXPECT_EQ(diagnostic.value(), n);
        EXPECT_EQ(diagnostic.measurement()->time, Clock::Instant(milliseconds(c.measurements)));
        // The mean of the kept newest values n - kept + 1 .. n.
        EXPECT_DOUBLE_EQ(*diagnostic.average(), n - (static_cast<double>(kept) - 1.0) / 2.0);
        // The smoothed value is built up one step at a time and gathers rounding error, so the
        // tolerance grows with n.
        EXPECT_NEAR(*diagnostic.smoothed(), smoothed_ramp(c.measurements, c.factor), 1e-9 * n);
    }
}

// The first measurement, 0, seeds the average, and each following 1 closes the fraction a of the
// remaining gap. After n ones the gap is (1 - a)^n. This runs on the default settings, so it also
// pins a history of 120 and a factor of 2 / 121.
TEST(Diagnostic, AStepMovesTheAverageByTheFactorPerMeasurement) {
    constexpr double a = 2.0 / 121.0;
    Diagnostic diagnostic(DiagnosticPath("step"));
    EXPECT_EQ(diagnostic.max_history_length(), 120u);
    EXPECT_EQ(diagnostic.smoothing_factor(), a);
    diagnostic.add_measurement({Clock::Instant(), 0.0});
    for (int n = 1; n <= 200; ++n) {
        // All measurements carry the same instant, so the smoothing must depend on their number
        // and not on the time between them.
        diagnostic.add_measurement({Clock::Instant(), 1.0});
        ASSERT_NEAR(*diagnostic.smoothed(), 1.0 - std::pow(1.0 - a, n), 1e-12) << n;
    }
}

// An empty diagnostic answers with empty optionals, so callers have to test before they
// dereference. A zero would look like a real measurement.
TEST(Diagnostic, HasNoValueBeforeItsFirstMeasurement) {
    const Diagnostic diagnostic(DiagnosticPath("render/cpu_time"));
    EXPECT_EQ(diagnostic.history_len(), 0u);
    EXPECT_FALSE(diagnostic.value());
    EXPECT_FALSE(diagnostic.measurement());
    EXPECT_FALSE(diagnostic.smoothed());
    EXPECT_FALSE(diagnostic.average());
}

TEST(Diagnostic, RefusesEmptyPathComponentsAndOutOfRangeSettings) {
    // A path is split at slashes and no component may be empty, which rules out the empty path, a
    // slash at either end and a double slash.
    for (const char* path : {"", "/fps", "fps/", "render//cpu_time"}) {
        EXPECT_THROW(DiagnosticPath{path}, DiagnosticError) << path;
    }
    EXPECT_EQ(DiagnosticPath("render/cpu_time").as_str(), "render/cpu_time");
    try {
        (void)Diagnostic(DiagnosticPath("fps")).with_max_history_length(0);
        FAIL() << "no error";
    } catch (const DiagnosticError& error) {
        // The message names the diagnostic's path, so the exact text is part of what callers may
        // rely on.
        EXPECT_STREQ(error.what(), "diagnostic fps: the history length must be at least 1");
    }
    // The accepted range is above 0 up to and including 1. NaN needs its own case because every
    // ordered comparison with it is false, so a check written as "too small or too large" would
    // let it through.
    for (const double factor : {0.0, -0.5, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW((void)Diagnostic(DiagnosticPath("fps")).with_smoothing_factor(factor), DiagnosticError) << factor;
    }
}

TEST(DiagnosticsStore, KeepsTheAddOrderAndReplacesADiagnosticInItsPlace) {
    DiagnosticsStore store;
    store.add(Diagnostic(DiagnosticPath("b")));
    store.add(Diagnostic(DiagnosticPath("a")));
    store.get_mut(DiagnosticPath("b"))->add_measurement({Clock::Instant(), 3.0});
    // Adding a path that is already present swaps in the new diagnostic whole: it keeps the first
    // position, takes the new suffix and loses the measurement of 3.0.
    store.add(Diagnostic(DiagnosticPath("b")).with_suffix("ms"));
    std::vector<std::string> paths;
    for (const Diagnostic& diagnostic : store) paths.push_back(diagnostic.path().as_str());
    EXPECT_EQ(paths, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(store.get(DiagnosticPath("b"))->suffix(), "ms");
    EXPECT_FALSE(store.get(DiagnosticPath("b"))->value());
    EXPECT_EQ(store.get(DiagnosticPath("c")), nullptr);
}

TEST(DiagnosticsStore, ComesWithTheDefaultPluginsEmpty) {
    App app;
    app.add_plugins(DefaultPlugins());
    const DiagnosticsStore& store = app.world().resource<DiagnosticsStore>();
    // The store exists as a resource with the default plugins, but nothing is registered in it
    // until another plugin or the app does so.
    EXPECT_EQ(store.begin(), store.end());
}

TEST(FrameTimeDiagnostics, AfterNFramesHoldTheirCountsTimesAndRates) {
    constexpr double a = 2.0 / 121.0;
    constexpr std::size_t frames = 130;
    // The test and the app share this clock, so advance() below decides the frame times the plugin
    // measures.
    auto clock = std::make_shared<testing::FakeClock>();
    App app;
    app.insert_resource(FrameClock{clock});
    FrameTimeDiagnosticsPlugin plugin;
    plugin.max_history_length = 120;
    plugin.smoothing_factor = a;
    app.add_plugins(TimePlugin(), plugin);
    // Frame k starts k ms after frame k - 1: the frame times are a ramp.
    for (std::size_t k = 1; k <= frames; ++k) {
        // The clock stands still before the first update and moves before each later one, so after
        // the loop its time is still that of the last frame.
        if (k > 1) clock->advance(milliseconds(k));
        app.update();
    }
    const DiagnosticsStore& store = app.world().resource<DiagnosticsStore>();
    std::vector<std::string> paths;
    for (const Diagnostic& diagnostic : store) paths.push_back(diagnostic.path().as_str());
    EXPECT_EQ(paths, (std::vector<std::string>{"frame_time", "fps", "frame_count"}));
    EXPECT_EQ(store.get(FrameTimeDiagnosticsPlugin::frame_time())->suffix(), "ms");

    const Diagnostic& count = *store.get(FrameTimeDiagnosticsPlugin::frame_count());
    EXPECT_EQ(count.value(), static_cast<double>(frames));
    EXPECT_EQ(count.history_len(), 120u);
    // The counts run from 1 to 130 and the newest 120 are kept, so the average is over 11 to 130,
    // which is 70.5.
    EXPECT_DOUBLE_EQ(*count.average(), (11.0 + 130.0) / 2.0);
    EXPECT_EQ(count.measurement()->time, clock->now());

    // The first frame has no frame time: 129 measurements 2 .. 130 ms.
    const Diagnostic& time = *store.get(FrameTimeDiagnosticsPlugin::frame_time());
    EXPECT_DOUBLE_EQ(*time.value(), 130.0);
    EXPECT_EQ(time.history_len(), 120u);
    EXPECT_DOUBLE_EQ(*time.average(), (11.0 + 130.0) / 2.0);
    // The measurements 2 to 130 are the ramp 1 to 129 raised by 1. Smoothing is linear, so its
    // result is raised by 1 as well.
    EXPECT_NEAR(*time.smoothed(), smoothed_ramp(frames - 1, a) + 1.0, 1e-9);

    const Diagnostic& fps = *store.get(FrameTimeDiagnosticsPlugin::fps());
    // The newest rate belongs to the last frame alone: 130 ms gives about 7.69 frames per second.
    EXPECT_DOUBLE_EQ(*fps.value(), 1000.0 / 130.0);
    EXPECT_EQ(fps.history_len(), 120u);
}

// A frame time needs two frames, and a rate needs a frame time. On the first frame both stay empty
// instead of reporting 0 or an infinite rate.
TEST(FrameTimeDiagnostics, TheFirstFrameMeasuresOnlyTheCount) {
    App app;
    app.add_plugins(TimePlugin(), FrameTimeDiagnosticsPlugin());
    app.update();
    const DiagnosticsStore& store = app.world().resource<DiagnosticsStore>();
    EXPECT_EQ(store.get(FrameTimeDiagnosticsPlugin::frame_count())->value(), 1.0);
    EXPECT_FALSE(store.get(FrameTimeDiagnosticsPlugin::frame_time())->value());
    EXPECT_FALSE(store.get(FrameTimeDiagnosticsPlugin::fps())->value());
}

}  // namespace
}  // namespace render_platform::app
