/*
 * Draws the toolbar strip in a headless ImGui context and checks how items are grouped, where the
 * buttons land, when the restore button reports a click and how much room the strip takes from the
 * region. Stub items record their screen position in the shared map drawn, and the tests work out
 * spacing and click points from those records. The last test needs no drawing: it registers an
 * item twice during start-up and expects the process to die.
 */
#include "test_support/editor/headless_gui.hpp"

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/editor_toolbar.hpp>
#include <tarquen_editor/stop.hpp>

#include <render_platform/app/app.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace tarquen_editor::toolbar {
namespace {

namespace rp = render_platform::app;

/// Where each item drew, by id.
std::map<std::string, ImVec2> drawn;

// The characters are template parameters because registration takes an item type: each pair of
// letters gives a distinct type with its own id and group.
template <char Id, char Group>
struct Item final : EditorToolbarItem {
    // The closing null lets the conversion to string_view measure the length, and static storage
    // keeps the returned view valid.
    static constexpr char kId[] = {Id, '\0'};
    static constexpr char kGroup[] = {Group, '\0'};
    std::string_view id() const override { return kId; }
    std::string_view group() const override { return kGroup; }
    void draw(rp::World&) const override {
        // Read before the button is drawn, since drawing moves the cursor on; this is the button's
        // top left corner.
        drawn[kId] = ImGui::GetCursorScreenPos();
        tool_button(false, kId);
    }
};

class EditorToolbar : public ::testing::Test {
protected:
    EditorToolbar() {
        // The map is global and would otherwise carry positions over from the previous test.
        drawn.clear();
        app.world().insert_resource(EditorStyle{});
    }

    /// One frame of the strip across the display; whether the restore
    /// button reported a click.
    bool frame(ImVec2 pointer = ImVec2(-1, -1), bool pressed = false) {
        bool restore = false;
        gui.frame(
            [&] {
                // Drawing narrows the region, so each frame starts again from the full display;
                // without this the strip would move right from frame to frame.
                region = testing::HeadlessGui::display();
                restore = app.world().resource_scope<EditorToolbarRegistry>(
                    [&](rp::World& world, rp::Mut<EditorToolbarRegistry> registry) { return registry.read().draw(region, world); });
            },
            pointer, pressed);
        return restore;
    }
    /// A click at `at`: whether the release frame reported the restore button.
    bool click(ImVec2 at) {
        // A frame with the pointer resting there comes first, so ImGui knows what is hovered
        // before the press arrives.
        frame(at);
        frame(at, true);
        return frame(at);
    }
    // One row per group, the group's name first and its item ids after it, as in s, a, c.
    std::vector<std::vector<std::string>> ids() {
        std::vector<std::vector<std::string>> out;
        for (const ToolbarGroupSlot& slot : app.world().resource<EditorToolbarRegistry>().groups) {
            out.emplace_back();
            out.back().push_back(std::string(slot.group));
            for (const auto& item : slot.items) out.back().push_back(std::string(item->id()));
        }
        return out;
    }

    rp::App app;
    testing::HeadlessGui gui;
    ShellRegion region;
};

TEST_F(EditorToolbar, GroupsKeepTheirFirstRegistrationOrderAndASeparatorPartsThem) {
    register_editor_toolbar_item<Item<'a', 's'>>(app);
    register_editor_toolbar_item<Item<'h', 'h'>>(app);
    register_editor_toolbar_item<Item<'c', 's'>>(app);
    // Item c is registered after h yet lands beside a, because its group s already exists. The
    // lookup below goes by item id, so the group name s is not found.
    EXPECT_EQ(ids(), (std::vector<std::vector<std::string>>{{"s", "a", "c"}, {"h", "h"}}));
    EXPECT_TRUE(app.world().resource<EditorToolbarRegistry>().contains("c"));
    EXPECT_FALSE(app.world().resource<EditorToolbarRegistry>().contains("s"));
    frame();
    ASSERT_EQ(drawn.size(), 3u);
    // Buttons are 40 points square, 8 from the strip's left edge.
    EXPECT_EQ(drawn["a"].x, 8.0f);
    EXPECT_EQ(drawn["a"].y, 8.0f);
    // Both distances run from top edge to top edge. The step inside a group is one button plus the
    // item spacing, and the step between groups is larger by the separator.
    const float within = drawn["c"].y - drawn["a"].y;
    const float across = drawn["h"].y - drawn["c"].y;
    EXPECT_EQ(within, 40.0f + ImGui::GetStyle().ItemSpacing.y);
    EXPECT_GT(across, within);
    // The restore button follows the last group, past one more separator.
    EXPECT_FALSE(click(ImVec2(28, drawn["h"].y + 20)));
    // The restore button stands as far below h as h stands below c, so its top is at h plus
    // across, and 20 more points reach its middle.
    EXPECT_TRUE(click(ImVec2(28, drawn["h"].y + across + 20)));
    EXPECT_EQ(region.remaining_min.x, 56.0f);
}

TEST_F(EditorToolbar, WithoutItemsTheRestoreButtonStandsAlone) {
    app.world().insert_resource(EditorToolbarRegistry{});
    EXPECT_TRUE(click(ImVec2(28, 28)));
    // The lone button spans 8 to 48 vertically, so 60 falls below it.
    EXPECT_FALSE(click(ImVec2(28, 60)));
}

TEST_F(EditorToolbar, AHiddenStripDrawsNothingAndClaimsNoRoom) {
    EditorToolbarRegistry registry;
    registry.visible = false;
    app.world().insert_resource(std::move(registry));
    // Registering adds to the registry inserted above and keeps its visible flag, so the strip has
    // an item to draw and still skips it.
    register_editor_toolbar_item<Item<'a', 's'>>(app);
    EXPECT_FALSE(click(ImVec2(28, 28)));
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(region.remaining_min.x, 0.0f);
}

/// Registers the playback item a second time at build.
struct SecondPlayback final : rp::Plugin {
    // Runs inside add_plugins, after the test has registered the same item directly, so this is
    // the call that is refused.
    void build(rp::App& app) override { register_editor_toolbar_item<PlaybackToolbarItem>(app); }
};

TEST(EditorToolbarRegistration, ADuplicateItemStopsStartUpWithItsText) {
    // A stop leaving the application's start-up ends the program, which
    // prints it.
    EXPECT_DEATH(
        {
            try {
                rp::App app;
                register_editor_toolbar_item<PlaybackToolbarItem>(app);
                app.add_plugins(SecondPlayback{});
            } catch (const EditorStop& stopped) {
                // EXPECT_DEATH matches the child process's standard error and needs the process to
                // die, so the stop's text is printed before the abort.
                std::fprintf(stderr, "%s\n", stopped.what());
                std::abort();
            }
        },
        "failed to register Editor toolbar item: Editor toolbar item `editor_playback` is registered");
}

}  // namespace
}  // namespace tarquen_editor::toolbar
