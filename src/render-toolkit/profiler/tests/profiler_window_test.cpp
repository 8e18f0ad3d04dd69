// The profiler's windows drawn for real on the test process's own X server:
// two plotted series on screen, and the toolbar driven by XTest clicks.

#include <render_toolkit/ui/profiler/line_plot.hpp>
#include <render_toolkit/ui/profiler/profiler_plugin.hpp>

#include "../src/windows.hpp"

#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/system.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <tarquen_profiler/custom_metrics.hpp>
#include <test_support/gui_probe.hpp>
#include <test_support/gui_window.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace render_toolkit::ui::profiler {
namespace {

namespace rp = render_platform::app;
namespace metrics = tarquen_profiler::custom_metrics::enable;
using namespace std::chrono_literals;

constexpr int kWidth = 256;
constexpr int kHeight = 200;

// Runs the real application against a live X server and steps it by hand: no frame passes unless a
// test asks for one through frames, frames_until or click.
struct ProfilerInWindow {
    explicit ProfilerInWindow(int width = kWidth, int height = kHeight) {
        test_support::x11::process_display();
        x11 = std::make_unique<test_support::x11::X11Session>();
        test_support::add_gui_window(app, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        app.add_plugins(UiProfilerPlugin());
        ProfilerConfig config;
        config.show = true;
        // The groups only choose what is plotted. Tests also push "step" and "fps", which no group
        // names, and still find them in the history.
        config.groups = {{"Perf1", {"a", "b"}}, {"Perf2", {"c"}}};
        app.insert_resource(std::move(config));
        // The run-time switch is off in tests: the system runs all the same.
        app.add_systems(rp::Update{}, rp::system("test::profiler_ui_stats", profiler_ui_stats));
        app.finish();
        // The cache is reached through a global accessor, so samples left by an earlier test in
        // this process would add to the history sizes checked later. They are drained before the
        // first frame can read them.
        while (metrics::get_metrics_cache().pop()) {
        }
        // ImGui ignores a position or size set by name for a window it has not created yet, so the
        // profiler is drawn before it is placed.
        frames(2);
        ImGui::SetWindowPos("Profiler", ImVec2(0, 0));
        ImGui::SetWindowSize("Profiler", ImVec2(kWidth, kHeight));
        x11->focus(app.world().resource<render_platform::window::PrimaryWindow>().window().x11_window());
    }

    // ASSERT_EQ needs a function returning void and leaves only this one: after a failed update
    // the remaining frames are skipped, but the caller goes on.
    void frames(int count) {
        for (int i = 0; i < count; ++i) ASSERT_EQ(app.update_guarded(), std::nullopt);
    }
    // Tests the condition before each frame and once more after the 200th, so a condition that
    // already holds costs no frame and one met by the last frame still counts.
    bool frames_until(const std::function<bool()>& done) {
        for (int i = 0; i < 200; ++i) {
            if (done()) return true;
            frames(1);
        }
        return done();
    }
    // X input arrives asynchronously, so each step waits until ImGui itself reports it. Releasing
    // before the press was seen could lose the click. The last two frames let the widget act and
    // its effect reach the resources.
    void click(int x, int y) {
        x11->move_pointer(x, y);
        EXPECT_TRUE(frames_until([&] {
            return static_cast<int>(ImGui::GetIO().MousePos.x) == x && static_cast<int>(ImGui::GetIO().MousePos.y) == y;
        }));
        x11->button_down(1);
        EXPECT_TRUE(frames_until([] { return ImGui::GetIO().MouseDown[0]; }));
        x11->button_up(1);
        EXPECT_TRUE(frames_until([] { return !ImGui::GetIO().MouseDown[0]; }));
        frames(2);
    }
    // Gives the live resource, not a copy; writes through it do not mark the resource as changed.
    ProfilerConfig& config() { return app.world().resource_mut<ProfilerConfig>().bypass_change_detection(); }
    DrawCache& cache() { return app.world().resource_mut<DrawCache>().bypass_change_detection(); }

    // Members are destroyed in reverse order, so the X session goes before the application.
    rp::App app;
    std::unique_ptr<test_support::x11::X11Session> x11;
};

// Back-dates the sample: an age of 4s moves its timestamp four seconds before its construction, so
// a test gets a time span without sleeping.
void push(const char* path, double value, std::chrono::steady_clock::duration age) {
    metrics::CustomMetric metric(path, value);
    metric.timestamp -= age;
    metrics::get_metrics_cache().force_push(std::move(metric));
}

/// Pixels whose hue is that of the plot's first (orange) or second (blue) line.
bool orange(const std::uint8_t* p) { return p[0] > 180 && p[1] > 80 && p[1] < 220 && p[2] < 90; }
// Line colour 1, (0, 200, 255), passes with 0 < 90, 200 > 110 and 255 > 190. No pixel counts as
// both colours, since orange needs red above 180 and blue needs it below 90.
bool blue(const std::uint8_t* p) { return p[0] < 90 && p[1] > 110 && p[2] > 190; }

TEST(ProfilerWindow, TwoSeriesArePlottedOnTheSidesTheirAgesPutThem) {
    ProfilerInWindow window;
    // "a" 4 to 3 seconds ago, "b" in the last 0.4 seconds; both zigzag across the value range.
    push("a", 0.0, 4s);
    push("a", 1.0, 3500ms);
    push("a", 0.0, 3s);
    push("b", 1.0, 400ms);
    push("b", 0.0, 200ms);
    push("b", 1.0, 0ms);
    // The pixel counts rest on these two colours, so a changed palette stops the test here instead
    // of showing up as a puzzling count.
    ASSERT_EQ(line_colour(0), IM_COL32(255, 170, 0, 255));
    ASSERT_EQ(line_colour(1), IM_COL32(0, 200, 255, 255));
    // Declared outside the lambda so that the counts of the last capture remain for the checks
    // after the wait.
    int a_left = 0, a_right = 0, b_left = 0, b_right = 0;
    window.frames_until([&] {
        // Every attempt counts a fresh capture; without the reset, a few stray pixels summed over
        // many frames could pass 60.
        a_left = a_right = b_left = b_right = 0;
        const test_support::x11::RootCapture screen = window.x11->capture(0, 0, kWidth, kHeight);
        for (std::uint32_t y = 0; y < screen.height; ++y)
            for (std::uint32_t x = 0; x < screen.width; ++x) {
                const std::uint8_t* p = screen.pixel(x, y);
                // At a width of 256, column 127 is left (254 < 256) and column 128 is right.
                const bool left = 2 * x < screen.width;
                if (orange(p)) (left ? a_left : a_right) += 1;
                if (blue(p)) (left ? b_left : b_right) += 1;
            }
        return a_left > 60 && b_right > 60;
    });
    EXPECT_EQ(window.cache().history.size(), 2u);
    // Each line well inside its half; the other half holds at most the legend's short strokes.
    EXPECT_GT(a_left, 60);
    EXPECT_GT(b_right, 60);
    // With 90 orange pixels on the left, 29 on the right pass (87 < 90) and 30 do not.
    EXPECT_LT(a_right * 3, a_left);
    EXPECT_EQ(b_left, 0);
}

TEST(ProfilerWindow, ConfigOpensOnTheFirstGroupAndClearEmptiesTheHistoryButNotTheGroups) {
    ProfilerInWindow window;
    push("step", 1.0, 0ms);
    window.frames(2);
    ASSERT_EQ(window.cache().history.size(), 1u);
    // The toolbar's two buttons on the window's first row.
    const ImGuiWindow* profiler = ImGui::FindWindowByName("Profiler");
    ASSERT_NE(profiler, nullptr);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float row = profiler->DC.CursorStartPos.y + 0.5f * ImGui::GetFrameHeight();
    // A button is as wide as its text plus two paddings. With text widths 35 and 42, padding 4 and
    // spacing 8, "Clear" is centred 21.5 from the start; "Config" begins at 35 + 8 + 8 = 51 and is
    // centred at 51 + 21 + 4 = 76.
    const float clear = profiler->DC.CursorStartPos.x + 0.5f * ImGui::CalcTextSize("Clear").x + style.FramePadding.x;
    const float config = profiler->DC.CursorStartPos.x + ImGui::CalcTextSize("Clear").x + 2 * style.FramePadding.x +
                         style.ItemSpacing.x + 0.5f * ImGui::CalcTextSize("Config").x + style.FramePadding.x;
    // The config window shown on the second group, then closed.
    window.config().config_group = 1;
    // A frame is drawn on group 1 before closing, so the 0 expected after the click shows that the
    // button does not return to the group last shown.
    window.frames(1);
    window.config().config_group.reset();
    window.frames(1);
    window.click(static_cast<int>(config), static_cast<int>(row));
    EXPECT_EQ(window.config().config_group, std::optional<std::size_t>(0));
    window.frames(1);
    // The newly opened config window could cover the toolbar and take the next click, so it is
    // moved below the application window's last row.
    ImGui::SetWindowPos("Profiler Config", ImVec2(0, kHeight));
    window.click(static_cast<int>(clear), static_cast<int>(row));
    EXPECT_TRUE(window.cache().history.empty());
    EXPECT_EQ(window.config().groups[0].metrics, (std::set<std::string>{"a", "b"}));
    // A path cleared away comes back when it is recorded again.
    push("step", 2.0, 0ms);
    window.frames(1);
    EXPECT_EQ(window.cache().history.size(), 1u);
}

// Hidden, the profiler must leave samples waiting rather than take and drop them: the first shown
// frame has to deliver all five "step" values, not just the latest.
TEST(ProfilerWindow, MetricsRecordedWhileHiddenAllAppearWhenShown) {
    ProfilerInWindow window;
    window.config().show = false;
    for (int i = 0; i < 5; ++i) push("step", i, 0ms);
    push("fps", 60.0, 0ms);
    window.frames(3);
    EXPECT_TRUE(window.cache().history.empty());
    // ImGui keeps a window it has once drawn, so the lookup finds it even while hidden; Active
    // tells whether it is still being submitted.
    EXPECT_EQ(ImGui::FindWindowByName("Profiler")->Active, false);
    window.config().show = true;
    window.frames(1);
    ASSERT_EQ(window.cache().history.size(), 2u);
    EXPECT_EQ(window.cache().history.at("step").size(), 5u);
    EXPECT_TRUE(ImGui::FindWindowByName("Profiler")->Active);
}

TEST(ProfilerWindow, TheConfigWindowFillsTheSelectedGroupFromTheTypedFilter) {
    // The config window, wide enough for its rows, above the profiler window.
    const ImVec2 kConfig(640, 150);
    // The height of 350 holds the config window in rows 0 to 149 and the profiler from 150 down,
    // so neither covers the other's widgets.
    ProfilerInWindow window(640, kHeight + 150);
    for (const char* path : {"step", "broad_phase", "step/solve", "narrow", "substep"}) push(path, 1.0, 0ms);
    window.config().config_group = 1;
    window.frames(2);
    ImGui::SetWindowPos("Profiler", ImVec2(0, kConfig.y));
    ImGui::SetWindowPos("Profiler Config", ImVec2(0, 0));
    ImGui::SetWindowSize("Profiler Config", kConfig);
    window.frames(2);
    ASSERT_EQ(window.cache().history.size(), 5u);
    // The same windows laid out in a headless GUI, to aim the pointer.
    const auto items = [&] {
        // Draws from the live config and cache, so each probe follows the current filter and list.
        // Position and size must equal those given to the real window, or the clicks would miss.
        return test_support::probe_items(ImVec2(640, kHeight + 150), [&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(kConfig);
            draw_config_window(window.config(), window.cache());
        });
    };
    // Returns a value, which rules out an ASSERT: an unknown label is recorded as a failure and
    // aims at (0, 0).
    const auto centre = [&](std::string_view label) {
        const auto item = test_support::probed(items(), test_support::window_item_id("Profiler Config", label));
        EXPECT_TRUE(item.has_value()) << label;
        return item ? item->centre() : ImVec2(0, 0);
    };
    const auto click = [&](ImVec2 at) { window.click(static_cast<int>(at.x), static_cast<int>(at.y)); };
    click(centre("##filter"));
    for (const char* key : {"s", "t", "e", "p"}) {
        window.x11->key_down(key);
        window.x11->key_up(key);
        window.frames(2);
    }
    EXPECT_TRUE(window.frames_until([&] { return window.config().filter == "step"; })) << window.config().filter;
    click(centre("Select All"));
    // The filter matches anywhere in a path, so "substep" joins while "broad_phase" and "narrow"
    // stay out. "c" was there before: the button adds to the group and does not replace it.
    EXPECT_EQ(window.config().groups[1].metrics, (std::set<std::string>{"c", "step", "step/solve", "substep"}));
    EXPECT_EQ(window.config().groups[0].metrics, (std::set<std::string>{"a", "b"}));
    // The group's own "Clear" empties it; the history stays.
    click(centre("Clear"));
    EXPECT_TRUE(window.config().groups[1].metrics.empty());
    EXPECT_EQ(window.cache().history.size(), 5u);

    // Dragged left, the capacity falls and every ring is resized to it;
    // the decimals stop at 10 however far they are dragged.
    const auto drag = [&](ImVec2 from, float dx) {
        // The pauses let the press land on the widget before the pointer moves; otherwise the drag
        // could start elsewhere.
        window.x11->move_pointer(static_cast<int>(from.x), static_cast<int>(from.y));
        window.frames(3);
        window.x11->button_down(1);
        window.frames(3);
        window.x11->move_pointer(static_cast<int>(from.x + dx), static_cast<int>(from.y));
        window.frames(3);
        window.x11->button_up(1);
        window.frames(3);
    };
    drag(centre("##capacity"), -40.0f);
    const std::size_t capacity = window.cache().capacity;
    // Together the bounds admit 9901 to 9999: forty pixels must change the value, but only
    // slightly.
    EXPECT_LT(capacity, 10000u);
    EXPECT_GT(capacity, 9900u);
    for (const auto& [path, ring] : window.cache().history) EXPECT_EQ(ring.capacity(), capacity) << path;
    drag(centre("##decimals"), 300.0f);
    EXPECT_EQ(window.config().groups[1].decimals, 10u);
}

}  // namespace
}  // namespace render_toolkit::ui::profiler
