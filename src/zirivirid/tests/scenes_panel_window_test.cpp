/*
 * Drives the Scenes panel with real pointer input in a 240 by 200 window and checks both the
 * visibility mask and the pixels on screen. An update system draws the panel and then publishes
 * which ImGui item was hovered, so the test can find a button by its ID instead of by fixed
 * coordinates. The pointer is moved through X11, frames are run so that ImGui notices, and the
 * result is read from world resources or a screen capture. Window and root coordinates are used as
 * one, so the window has to sit at the root's origin.
 */
#include <zirivirid/ui/scenes.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/system.hpp>
#include <render_platform/window/window_plugin.hpp>
#include <render_toolkit/visual/visual_config.hpp>
#include <test_support/gui_window.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace zirivirid::ui::scenes {
namespace {

namespace rp = render_platform::app;
using render_toolkit::visual::VisualConfig;

constexpr int kWidth = 240;
constexpr int kHeight = 200;

/// What the pointer hovered in the last frame.
struct Hovered {
    ImGuiID id = 0;
    ImGuiID group_2 = 0;
};

/// The Scenes panel drawn in a real window; input comes through XTest and
/// what it shows is read back from the screen.
class ScenesPanelInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::x11::process_display();
        x11 = std::make_unique<test_support::x11::X11Session>();
        test_support::add_gui_window(app, kWidth, kHeight);
        rp::World& world = app.world();
        VisualConfig config;
        // Bits 0, 1 and 4. The click has to add bit 2 and drop bit 4, giving 0x07, so a plain
        // toggle of one bit would not pass.
        config.group_visibility_mask = 0x13;
        world.insert_resource(std::move(config));
        world.insert_resource(KeyframeConfig{});
        world.insert_resource(Hovered{});
        app.add_systems(rp::Update{}, rp::system("test::scenes", [](rp::World& world) {
                            ImGui::SetNextWindowPos(ImVec2(0, 0));
                            ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
                            ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
                            tarquen_editor::view::ViewContext context{tarquen_editor::view::ViewIdentity(Scenes::kIdentity),
                                                                      tarquen_editor::view::ViewId(1), rp::Entity{},
                                                                      rp::Entity{}, world};
                            Scenes{}.draw(context);
                            // The ID depends on the window's ID stack, so it has to be computed
                            // between Begin and End, with nothing else pushed, to equal the
                            // button's own.
                            const ImGuiID group_2 = ImGui::GetID("Group 2");
                            ImGui::End();
                            world.insert_resource(Hovered{GImGui->HoveredIdPreviousFrame, group_2});
                        }));
        app.finish();
        away();
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) app.update();
    }
    void away() {
        x11->move_pointer(1900, 1000);
        frames(3);
    }
    /// Where the pointer hovers "Group 2", found by sweeping the window.
    std::optional<std::array<int, 2>> find_group_2() {
        // Steps over at most 33 rows and 10 columns. Two frames per stop are needed because the
        // hovered ID published is that of the frame before.
        for (int y = 2; y < kHeight; y += 6) {
            for (int x = 10; x < kWidth; x += 24) {
                x11->move_pointer(x, y);
                frames(2);
                const Hovered& hovered = app.world().resource<Hovered>();
                if (hovered.id != 0 && hovered.id == hovered.group_2) return std::array<int, 2>{x, y};
            }
        }
        return std::nullopt;
    }
    std::array<std::uint8_t, 3> pixel(int x, int y) const {
        const test_support::x11::RootCapture shot = x11->capture(0, 0, kWidth, kHeight);
        const std::uint8_t* p = shot.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        // Copies the bytes out, since the capture they point into ends with this call.
        return {p[0], p[1], p[2]};
    }

    // Declared before the app, so the app is destroyed first while the X11 session still exists.
    std::unique_ptr<test_support::x11::X11Session> x11;
    rp::App app;
};

TEST_F(ScenesPanelInWindow, ClickingGroup2KeepsOnlyTheShownGroupsAndLightsTheButton) {
    const std::optional<std::array<int, 2>> at = find_group_2();
    ASSERT_TRUE(at);
    // Right of the label, inside the button: its fill, not a glyph.
    const int fill_x = (*at)[0] + 60 < kWidth / 2 ? (*at)[0] + 60 : (*at)[0];
    away();
    const std::array<std::uint8_t, 3> unselected = pixel(fill_x, (*at)[1]);
    x11->move_pointer((*at)[0], (*at)[1]);
    frames(2);
    // Press and release get frames of their own, so ImGui sees the button held on the item before
    // it is let go there.
    x11->button_down(1);
    frames(2);
    x11->button_up(1);
    frames(2);
    EXPECT_EQ(app.world().resource<VisualConfig>().group_visibility_mask, 0x07u);
    // Both samples are taken with the pointer away, so the difference cannot come from the hover
    // colour.
    away();
    EXPECT_NE(pixel(fill_x, (*at)[1]), unselected);
    EXPECT_EQ(test_support::validation_messages(app), std::vector<std::string>{});
}

}  // namespace
}  // namespace zirivirid::ui::scenes
