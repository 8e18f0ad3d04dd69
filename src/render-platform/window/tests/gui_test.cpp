/*
 * Draws one ImGui panel with a button over a blue scene in a real window and checks it from
 * outside, through the X server. `SetUp` adds the window and a system that builds the panel in
 * every update; the tests then run frames by hand and read the root window's pixels or send
 * pointer input. Clicks come back through the `Clicks` resource, which the panel system raises.
 * Both tests first wait for `frames_until_shown`, since the first frames may not be on the screen
 * yet.
 */
#include "window_fixture.hpp"

#include <render_platform/window/window_plugin.hpp>

#include <test_support/gui_window.hpp>

#include <imgui.h>

#include <cstdlib>

namespace render_platform::window::testing {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

Rgb rgb(const std::uint8_t* p) { return {p[0], p[1], p[2]}; }

constexpr std::uint32_t kWidth = 96;
constexpr std::uint32_t kHeight = 64;
// The panel: a plain rectangle of an sRGB colour with a button in it.
const Rgb kPanelColour{200, 120, 40};
// The panel spans x from 10 to 60 and y from 8 to 48: 2000 pixels in all.
constexpr float kPanelX = 10, kPanelY = 8, kPanelWidth = 50, kPanelHeight = 40;

struct Clicks {
    int count = 0;
};

class GuiTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        test_support::add_gui_window(app, kWidth, kHeight);
        app::World& world = app.world();
        world.init_resource<Clicks>();
        app.add_systems(app::Update{}, app::system("test::panel", [](app::World& world) {
                            // Position and size apply to the next `Begin`, so both have to be set
                            // before it.
                            ImGui::SetNextWindowPos(ImVec2(kPanelX, kPanelY));
                            ImGui::SetNextWindowSize(ImVec2(kPanelWidth, kPanelHeight));
                            // Rounded corners or a border would give edge pixels another colour
                            // and upset the exact pixel counts.
                            ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
                            ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
                            // The same numbers as `kPanelColour`; the two have to change together.
                            ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(200, 120, 40, 255));
                            ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
                            // Puts the button at x 30 to 50 and y 28 to 42, wholly inside the
                            // panel, so it hides exactly 20 x 14 of its pixels.
                            ImGui::SetCursorScreenPos(ImVec2(kPanelX + 20, kPanelY + 20));
                            if (ImGui::Button("go", ImVec2(20, 14))) ++world.resource_mut<Clicks>()->count;
                            ImGui::End();
                            // One colour and two style variables were pushed; an unequal pop would
                            // carry the style over into what is drawn next.
                            ImGui::PopStyleColor();
                            ImGui::PopStyleVar(2);
                        }));
    }
    void TearDown() override { EXPECT_EQ(test_support::validation_messages(app), std::vector<std::string>{}); }

    Window& window() { return app.world().resource<PrimaryWindow>().window(); }

    test_support::x11::RootCapture frames_until_shown() {
        test_support::x11::RootCapture screen;
        for (int attempt = 0; attempt < 200; ++attempt) {
            sync_server();
            app.update();
            screen = x11->capture(0, 0, kWidth, kHeight);
            // Both must hold: the far corner shows the scene, the point near the panel's corner
            // the GUI.
            if (rgb(screen.pixel(kWidth - 1, kHeight - 1)) == Rgb{0, 0, 255} && rgb(screen.pixel(kPanelX + 2, kPanelY + 2)) == kPanelColour) break;
        }
        return screen;
    }

    app::App app;
};

TEST_F(GuiTest, APanelCoversItsRectangleAndTheSceneShowsAroundIt) {
    const auto screen = frames_until_shown();
    std::size_t panel = 0;
    std::size_t blue = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const Rgb p = rgb(screen.pixel(x, y));
            // The far edges are exclusive, which makes the rectangle exactly 50 x 40 pixels.
            const bool inside = x >= kPanelX && x < kPanelX + kPanelWidth && y >= kPanelY && y < kPanelY + kPanelHeight;
            if (!inside) {
                ASSERT_EQ(p, (Rgb{0, 0, 255})) << x << ", " << y;
                ++blue;
            } else if (p == kPanelColour) {
                ++panel;
            }
        }
    // 96 x 64 = 6144 pixels less the panel's 2000 leaves 4144 of scene.
    EXPECT_EQ(blue, std::size_t{kWidth * kHeight} - std::size_t(kPanelWidth * kPanelHeight));
    // The panel's colour reaches the screen unchanged; the button covers 20 x 14 of it.
    EXPECT_EQ(panel, std::size_t(kPanelWidth * kPanelHeight) - 20 * 14);
}

TEST_F(GuiTest, AButtonClickedThroughTheServerIsClicked) {
    frames_until_shown();
    x11->focus(window().x11_window());
    // The button's centre, (40, 35). The captures show the window at the root's origin, so panel
    // and root coordinates agree.
    x11->move_pointer(static_cast<int>(kPanelX + 30), static_cast<int>(kPanelY + 27));
    // Frames between the steps let ImGui see the pointer over the button before the press, and the
    // press before the release. Its buttons fire on the release, so hovering must count nothing.
    for (int frame = 0; frame < 3; ++frame) {
        sync_server();
        app.update();
    }
    EXPECT_EQ(app.world().resource<Clicks>().count, 0);
    x11->button_down(1);
    for (int frame = 0; frame < 3; ++frame) {
        sync_server();
        app.update();
    }
    x11->button_up(1);
    for (int frame = 0; frame < 3; ++frame) {
        sync_server();
        app.update();
    }
    // Three frames ran after the release, so this also shows that one click is not counted again.
    EXPECT_EQ(app.world().resource<Clicks>().count, 1);
}

}  // namespace
}  // namespace render_platform::window::testing
