// The island performance view: the search, the hotkey, the pause it asks
// for and the red outlines.

#include "test_support/simulator/app_fixture.hpp"
#include "gui_frame.hpp"

#include <zirivirid/perfvis/perfvis.hpp>
#include <zirivirid/update/simulate.hpp>

#include <rararerud_core/algorithm/impulse_method/report.hpp>
#include <render_platform/render/gizmos.hpp>
#include <render_platform/window/keys.hpp>
#include <render_toolkit/io/material.hpp>
#include <tarquen_editor/update_profile.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

namespace zirivirid::testing {
namespace {

namespace rw = render_platform::window;
using perfvis::IslandPerfEntry;
using perfvis::PerfVisSettings;
using rararerud_core::algorithm::impulse_method::IslandSolveReport;
using rararerud_core::algorithm::impulse_method::SolveConstraintsReport;

// A solve report whose counts all derive from `rows`. With 7 rows it has 7 + 2 = 9 constraint rows
// and 8 degrees of freedom, so a test can tell which island an entry came from.
IslandSolveReport island(std::uint64_t secs, std::uint32_t nanos, std::uint64_t rows) {
    IslandSolveReport out;
    out.elapsed = {secs, nanos};
    out.num_unilateral_rows = rows;
    out.num_equality_rows = 2;
    out.num_articulation = 1;
    out.num_dof = rows + 1;
    return out;
}

// Builds a pendulum simulation and puts the report into world 0 by hand, so the timings are fixed
// numbers instead of measured ones.
RarareRud with_islands(std::vector<IslandSolveReport> islands) {
    RarareRud sim = simulation(pendulum());
    SolveConstraintsReport report;
    report.islands = std::move(islands);
    put_world_data(sim.instances.items[0], std::move(report));
    return sim;
}

TEST(IslandSearch, ListsTheIslandsStrictlyAboveTheThresholdInSolverOrder) {
    // In milliseconds these take 0.5, 2.0, 1.5, 1.0 and 1.001. Against a threshold of 1.0 the
    // fourth is left out for being equal, and the fifth just passes.
    const RarareRud sim = with_islands({island(0, 500'000, 3), island(0, 2'000'000, 5), island(0, 1'500'000, 7), island(0, 1'000'000, 9),
                                        island(0, 1'001'000, 11)});
    const std::vector<IslandPerfEntry> found = perfvis::analysis_bad_perf_islands(sim, 1.0);
    ASSERT_EQ(found.size(), 3u);
    // The index is the island's place in the solver's report, not in the result, and the order is
    // not by cost: 2.0, 1.5, 1.001.
    EXPECT_EQ(found[0].island_index, 1u);
    EXPECT_EQ(found[1].island_index, 2u);
    EXPECT_EQ(found[2].island_index, 4u);
    EXPECT_DOUBLE_EQ(found[0].cost_ms, 2.0);
    EXPECT_DOUBLE_EQ(found[1].cost_ms, 1.5);
    // Unilateral and equality rows are added together: 7 + 2 = 9.
    EXPECT_EQ(found[1].constraints, 9u);
    EXPECT_EQ(found[1].dof_vel, 8u);
    EXPECT_EQ(found[1].articulations, 1u);
    // Whole seconds count too.
    EXPECT_DOUBLE_EQ(perfvis::analysis_bad_perf_islands(with_islands({island(2, 5, 1)}), 1.0).at(0).cost_ms, 2000.000005);
}

TEST(IslandSearch, IsEmptyWithoutAWorldOrASolveReport) {
    // A default simulation has no world to take a report from, and the search must return an empty
    // list instead of reading the first one.
    EXPECT_TRUE(perfvis::analysis_bad_perf_islands(RarareRud{}, 0.0).empty());
    // The capture starts after the search without a world, so the single message expected below
    // belongs to the search without a report.
    vorrik_log::testing::LogCapture log("zirivirid::perfvis");
    RarareRud sim = with_islands({island(1, 0, 1)});
    // The world stays and only its report goes, which separates this case from the one above. The
    // threshold of 0.0 rules out the cost as the reason for an empty result.
    sim.instances.items[0].state.components.remove<SolveConstraintsReport>();
    EXPECT_TRUE(perfvis::analysis_bad_perf_islands(sim, 0.0).empty());
    // The text is compared only when the capture could be installed; the empty result is checked
    // either way.
    if (log.installed()) {
        EXPECT_EQ(log.messages(), std::vector<std::string>{"No SolveConstraintsReport found for performance analysis"});
    }
}

TEST(IslandView, CtrlPOpensAndRequestsASearchOnlyWhilePlaying) {
    struct Case {
        tarquen_editor::PlayState state;
        bool paused, control, p;
        bool opens;
    };
    using tarquen_editor::PlayState;
    // The first row meets every condition. Each of the others breaks just one: paused, not
    // playing, no Control, no P.
    const Case cases[] = {
        {PlayState::Playing, false, true, true, true},   {PlayState::Playing, true, true, true, false},
        {PlayState::Editor, false, true, true, false},   {PlayState::Playing, false, false, true, false},
        {PlayState::Playing, false, true, false, false},
    };
    for (const Case& c : cases) {
        // Keys, editor and settings are new for each case, so no held key or open window carries
        // over.
        rw::KeyboardInput keys;
        if (c.control) keys.press(rw::KeyCode::named(rw::Key::ControlLeft));
        if (c.p) keys.press(rw::KeyCode::named(rw::Key::KeyP));
        tarquen_editor::Editor editor;
        editor.play_state = c.state;
        editor.paused = c.paused;
        PerfVisSettings settings;
        perfvis::handle_hotkey(keys, editor, settings);
        // The window and the search request go together: the hotkey sets both or neither.
        EXPECT_EQ(settings.show_window, c.opens);
        EXPECT_EQ(settings.analysis_requested, c.opens);
    }
}

TEST(IslandView, ASearchOpenedByTheHotkeyPausesThePlayingSimulationOnce) {
    rp::App app;
    app.add_plugins(rp::DefaultPlugins());
    app.init_resource<render_platform::render::Gizmos>();
    app.init_resource<tarquen_editor::Editor>();
    app.init_resource<tarquen_editor::WindowUpdateSettings>();
    app.insert_resource(with_islands({island(0, 3'000'000, 4)}));
    app.add_plugins(update::MultibodySimulatePlugin(), perfvis::PerfVisPlugin());
    // Sets the two flags the hotkey would set, so the test needs no keyboard input.
    auto& settings = app.world().resource_mut<PerfVisSettings>().bypass_change_detection();
    settings.show_window = true;
    settings.analysis_requested = true;
    // A single update has to run the search, clear the request and pause the editor.
    app.update();
    EXPECT_TRUE(app.world().resource<tarquen_editor::Editor>().paused);
    EXPECT_FALSE(app.world().resource<PerfVisSettings>().analysis_requested);
    // The one island took 3 ms, which is above the default threshold, so there is one entry, and
    // its box adds 12 lines, one per edge.
    EXPECT_EQ(app.world().resource<perfvis::IslandPerfReport>().entries.size(), 1u);
    // The boxes of the new search show in the same frame.
    EXPECT_EQ(app.world().resource<render_platform::render::Gizmos>().lines().size(), 12u);

    // A search while paused pauses nothing (the flag would flip back).
    app.world().resource_mut<PerfVisSettings>()->analysis_requested = true;
    app.update();
    EXPECT_TRUE(app.world().resource<tarquen_editor::Editor>().paused);
}

TEST(IslandView, OutlinesAreTheGrownBoxesInTranslucentRed) {
    perfvis::IslandPerfReport report;
    // The first two vectors are the opposite corners of the island's box. Each side is expected to
    // move outwards by 0.1, so x goes from 0..2 to -0.1..2.1.
    report.entries.push_back({Eigen::Vector3f(0, 1, 2), Eigen::Vector3f(2, 2, 3), 1.5, 1, 6, 0, 3});
    render_platform::render::Gizmos gizmos;
    PerfVisSettings settings;
    // With show_window still false nothing may be drawn, although the report has an entry.
    perfvis::draw_island_boxes(settings, report, gizmos);
    EXPECT_TRUE(gizmos.lines().empty());
    settings.show_window = true;
    perfvis::draw_island_boxes(settings, report, gizmos);
    ASSERT_EQ(gizmos.lines().size(), 12u);
    // The line colour is stored as linear RGBA, so the sRGB red has to be converted before the
    // comparison.
    const Eigen::Vector4f red =
        render_toolkit::io::material::linear_rgba_from_srgb(tarquen_scene_descriptor::visual::Color{{1.0f, 0.0f, 0.0f, 0.8f}});
    // The bounds start inverted, lo at 1e9 and hi at -1e9, so the first line replaces both.
    Eigen::Vector3f lo = Eigen::Vector3f::Constant(1e9f), hi = -lo;
    for (const auto& line : gizmos.lines()) {
        EXPECT_TRUE(line.color.isApprox(red));
        // Only the start points are folded in, which is enough as long as both extreme corners are
        // the start of some edge.
        lo = lo.cwiseMin(line.start);
        hi = hi.cwiseMax(line.start);
    }
    EXPECT_TRUE(lo.isApprox(Eigen::Vector3f(-0.1f, 0.9f, 1.9f)));
    EXPECT_TRUE(hi.isApprox(Eigen::Vector3f(2.1f, 2.1f, 3.1f)));
}

TEST(IslandView, TheWindowListsTheEntriesOrSaysThereAreNone) {
    const RarareRud sim = with_islands({island(0, 2'000'000, 5)});
    PerfVisSettings settings;
    perfvis::IslandPerfReport report;
    rp::World world;
    rp::CommandQueue queue;
    // The commands refer to the queue and the world, so both are declared first and outlive them.
    rp::Commands commands(queue, world);
    GuiFrame gui;
    // A hidden window must leave no text behind, not even its title.
    EXPECT_EQ(gui.run([&] { perfvis::show_perfvis_window(settings, report, sim, commands); }).find("Performance"), std::string::npos);
    settings.show_window = true;
    const std::string none = gui.run([&] { perfvis::show_perfvis_window(settings, report, sim, commands); });
    EXPECT_NE(none.find("No expensive islands found (all below threshold)"), std::string::npos) << none;
    EXPECT_TRUE(gui.shown("Performance Analysis"));
    // Fills the report directly from the search with the default threshold, which the island's 2
    // ms exceeds.
    report.entries = perfvis::analysis_bad_perf_islands(sim, settings.threshold_ms);
    const std::string listed = gui.run([&] { perfvis::show_perfvis_window(settings, report, sim, commands); });
    for (const char* expected : {"Expensive constraint islands detected:", "Cost Threshold (ms):", "Re-detect", "Island", "Cost (ms)",
                                 "Articulations", "DOF Vel", "Constraints", "Ops", "2.000", "Focus"})
        EXPECT_NE(listed.find(expected), std::string::npos) << expected << " in\n" << listed;
    EXPECT_EQ(listed.find("No expensive islands"), std::string::npos);
}

TEST(IslandView, ReDetectReplacesTheEntriesAtOnceWithoutAskingForASearchOrAPause) {
    const RarareRud sim = with_islands({island(0, 2'000'000, 5), island(0, 500'000, 1)});
    PerfVisSettings settings;
    settings.show_window = true;
    perfvis::IslandPerfReport report;
    rp::World world;
    rp::CommandQueue queue;
    rp::Commands commands(queue, world);
    GuiFrame gui;
    // The same callable serves the search and the clicks, so every frame draws the window with the
    // same report and settings.
    const auto draw = [&] { perfvis::show_perfvis_window(settings, report, sim, commands); };
    gui.run(draw);
    const std::optional<ImVec2> button = gui.find(draw, "Performance Analysis", "Re-detect");
    ASSERT_TRUE(button.has_value());
    // Locating the button must not press it, so the report is still empty before the click.
    EXPECT_TRUE(report.entries.empty());
    // ImGui's buttons fire on release by default, so the click takes one frame with the button
    // down and one with it up.
    gui.step(draw, *button, true);
    gui.step(draw, *button, false);
    // Only the 2 ms island is left; the one of 0.5 ms is below the default threshold.
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_EQ(report.entries[0].island_index, 0u);
    // No search is left pending, so the performance update pauses nothing.
    EXPECT_FALSE(settings.analysis_requested);
    EXPECT_TRUE(settings.show_window);
}

}  // namespace
}  // namespace zirivirid::testing
