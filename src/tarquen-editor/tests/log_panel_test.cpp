/*
 * Runs log capture and the log panel together in an application, with a headless GUI instead of a
 * window. `build_log_capture` sets up the resources, and drawing a frame moves queued records into
 * the panel's state, so the tests draw before they read rows. One test passes no log controller
 * and expects a single warning row; the other installs the process logger and follows real log
 * calls to the rows.
 */
#include "test_support/editor/headless_gui.hpp"

#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/log/log_panel.hpp>
#include <tarquen_editor/log/log_panel_state.hpp>
#include <tarquen_editor/view/registry.hpp>

#include <render_platform/app/app.hpp>
#include <test_support/scratch_directory.hpp>
#include <vorrik_log/log.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarquen_editor::log {
namespace {

namespace rp = render_platform::app;

struct Marker {};

class LogPanelTest : public ::testing::Test {
protected:
    LogPanelTest() { app.world().insert_resource(EditorStyle{}); }
    // A test that moves into a scratch directory is moved back even when it fails.
    void TearDown() override { std::filesystem::current_path(previous_); }

    void draw_frames(int frames) {
        for (int i = 0; i < frames; ++i) {
            gui.frame([&] {
                view::ViewContext context{view::ViewIdentity(LogPanel::kIdentity), view::ViewId(1), entity, entity,
                                          app.world(), false};
                // A new panel object is made for each frame, so whatever must last between frames,
                // such as the chosen level, has to live in the world's `LogPanelState`.
                LogPanel{}.draw_raw(context);
            });
        }
    }

    std::vector<std::string> rows() {
        const LogPanelState& state = *app.world().get_resource<LogPanelState>();
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < state.visible().size(); ++i) texts.push_back(state.entries()[state.visible()[i]].text);
        return texts;
    }

    testing::HeadlessGui gui;
    rp::App app;
    // Members are initialised in declaration order, so `app` has to stand above this line: its
    // world spawns the entity.
    rp::Entity entity = app.world().spawn(Marker{});
    // Taken at construction, before a test body can change directory, so `TearDown` knows where to
    // return.
    std::filesystem::path previous_ = std::filesystem::current_path();
};

TEST_F(LogPanelTest, HostOwnedLoggingShowsOneWarnRowAndNoFile) {
    build_log_capture(app, 100, nullptr);
    const AppLogResource& resource = *app.world().get_resource<AppLogResource>();
    EXPECT_FALSE(resource.sink_guard.has_value());
    EXPECT_FALSE(resource.simulation_log.has_value());
    const auto& items = app.world().get_resource<add_panel::AddPanelRegistry>()->items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, "Log");
    EXPECT_EQ(items[0].identity.text(), "builtin::log");
    EXPECT_FALSE(items[0].allow_multiple);
    EXPECT_TRUE(app.world().get_resource<view::ViewRegistry>()->contains("builtin::log"));

    // Two frames and still one row: the warning is not repeated with each draw.
    draw_frames(2);
    const LogPanelState& state = *app.world().get_resource<LogPanelState>();
    ASSERT_EQ(state.entries().size(), 1u);
    EXPECT_EQ(state.entries()[0].record.level, vorrik_log::facade::Level::warn);
    EXPECT_EQ(state.entries()[0].record.target, "tarquen_editor::log");
    EXPECT_EQ(rows(), std::vector<std::string>{"global subscriber is externally owned; live sink unavailable"});
}

TEST_F(LogPanelTest, CapturesTheProcessLogAndSharesTheFile) {
    vorrik_utils::testing::ScratchDirectory scratch;
    // The directory changes before logging starts, because `simulation.log` is expected in the
    // scratch directory at the end.
    std::filesystem::current_path(scratch.path());
    const auto outcome = vorrik_log::runtime::initialize(vorrik_log::Level::info);
    // `get_if` gives null for an outcome other than an installation, and the test stops there
    // because the controller is read through this pointer.
    const auto* installed = std::get_if<vorrik_log::runtime::Installed>(&outcome);
    ASSERT_NE(installed, nullptr);
    build_log_capture(app, 100, installed->controller);
    {
        const AppLogResource& resource = *app.world().get_resource<AppLogResource>();
        EXPECT_TRUE(resource.sink_guard.has_value());
        EXPECT_TRUE(resource.simulation_log.has_value());
    }
    vorrik_log::info("panel", "loaded {}", 3);
    vorrik_log::warn("panel", "slow {}", 4);
    draw_frames(1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"loaded 3", "slow 4"}));
    app.world().resource_mut<LogPanelState>()->set_min_level(vorrik_log::Level::warn);
    draw_frames(1);
    // The level is kept from frame to frame.
    EXPECT_EQ(rows(), std::vector<std::string>{"slow 4"});
    // Removing the resource destroys the sink guard it holds; the log call that follows runs
    // without it.
    app.world().remove_resource<AppLogResource>();
    vorrik_log::info("panel", "after");
    EXPECT_TRUE(std::filesystem::exists(scratch / "simulation.log"));
}

}  // namespace
}  // namespace tarquen_editor::log
