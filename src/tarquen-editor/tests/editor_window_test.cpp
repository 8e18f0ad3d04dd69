#include "editor_window.hpp"

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/editor_toolbar.hpp>
#include <tarquen_editor/style/fonts.hpp>
#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/view/registry.hpp>
#include <tarquen_editor/viewport_view.hpp>
#include <tarquen_editor/window_chrome.hpp>

#include <render_platform/app/system.hpp>

#include <imgui.h>

#include <algorithm>
#include <string>

namespace tarquen_editor::testing {
namespace {

namespace rp = render_platform::app;

/// The log view, hidden: the workspace shows the window's clear colour.
layout::ViewerLayout hidden_log() {
    return layout::builder<TableView<1>>().with_component(view::ViewVisibility{false}).build();
}

/// Where the labels were drawn, in window points.
struct Labels {
    struct Drawn {
        std::string what;
        ImVec2 min;
        ImVec2 max;
    };
    std::vector<Drawn> drawn;
};

TEST_F(EditorInWindow, TheWindowIsClearedDarkAndTheBarsArePanels) {
    open(layout::new_view<TableView<1>>());
    const Rgb background{10, 10, 10};
    const Rgb panel{20, 20, 20};
    const Rgb window_fill{30, 30, 30};
    auto screen = frames_until([&](const auto& shot) { return rgb(shot.pixel(28, kHeight - 4)) == panel; });
    // The toolbar below the title bar, and the title bar's left margin.
    EXPECT_EQ(rgb(screen.pixel(28, kHeight - 4)), panel);
    EXPECT_EQ(rgb(screen.pixel(3, 3)), panel);
    // The toolbar's edge line lies between the strip and the workspace.
    EXPECT_NE(rgb(screen.pixel(55, kHeight - 4)), panel);
    // The workspace: its tab bar in the window fill, the pane a panel.
    EXPECT_EQ(rgb(screen.pixel(kWidth - 4, 40)), window_fill);
    EXPECT_EQ(rgb(screen.pixel(kWidth - 4, kHeight - 4)), panel);
    // Without the entity standing for the window the workspace is not
    // drawn: the window's clear colour shows.
    auto window = app.world().query<rp::Entity, rp::With<tarquen_editor::EditorWindow>>().single();
    ASSERT_TRUE(window);
    app.world().despawn(*window);
    screen = frames_until([&](const auto& shot) { return rgb(shot.pixel(kWidth - 4, kHeight - 4)) == background; });
    EXPECT_EQ(rgb(screen.pixel(kWidth - 4, kHeight - 4)), background);
    EXPECT_EQ(rgb(screen.pixel(kWidth - 4, 40)), background);
}

TEST_F(EditorInWindow, TheWindowButtonsAreDimmedWhileTheWindowIsUnfocused) {
    open(hidden_log());
    // The brightest pixel of the close button's icon.
    const auto brightest = [&] {
        const auto shot = x11->capture(kWidth - 48, 0, 48, 34);
        int most = 0;
        for (std::uint32_t y = 0; y < shot.height; ++y) {
            for (std::uint32_t x = 0; x < shot.width; ++x) most = std::max(most, int(shot.pixel(x, y)[0]));
        }
        return most;
    };
    x11->focus(x11_window());
    frames(5);
    const int focused = brightest();
    take_focus_away();
    frames(5);
    const int unfocused = brightest();
    EXPECT_GT(focused, 200);
    EXPECT_LT(unfocused, 150);
    EXPECT_GT(unfocused, 40);
}

TEST_F(EditorInWindow, CjkAndLatinLabelsDrawInProportionalAndMonospaceText) {
    open(hidden_log());
    app.world().init_resource<Labels>();
    app.add_systems(rp::Update{}, rp::system("test::labels", [](rp::World& world) {
                                      const style::EditorFonts& fonts = world.resource<style::EditorFonts>();
                                      ImGui::SetNextWindowPos(ImVec2(60, 4));
                                      ImGui::SetNextWindowSize(ImVec2(64, 88));
                                      ImGui::Begin("labels", nullptr, ImGuiWindowFlags_NoDecoration);
                                      auto& drawn = world.resource_mut<Labels>()->drawn;
                                      drawn.clear();
                                      for (ImFont* font : {fonts.proportional, fonts.monospace}) {
                                          ImGui::PushFont(font);
                                          for (const char* text : {"Wg", "\u4E2D\u6587"}) {
                                              ImGui::TextUnformatted(text);
                                              drawn.push_back({text, ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
                                          }
                                          ImGui::PopFont();
                                      }
                                      ImGui::End();
                                  }).after("tarquen_editor::main_gui"));
    const auto screen = frames_until([&](const auto& shot) { return rgb(shot.pixel(62, 90)) == Rgb{20, 20, 20}; });
    const auto& drawn = app.world().resource<Labels>().drawn;
    ASSERT_EQ(drawn.size(), 4u);
    for (const Labels::Drawn& label : drawn) {
        int lit = 0;
        for (int y = int(label.min.y); y < int(label.max.y); ++y) {
            for (int x = int(label.min.x); x < int(label.max.x); ++x) lit += screen.pixel(x, y)[0] > 100;
        }
        EXPECT_GT(lit, 10) << label.what << " at " << label.min.y;
    }
}

/// Where the test's slider was drawn, in window points.
struct SliderRect {
    ImVec2 min;
    ImVec2 max;
};

// The value is drawn over the middle of the slider, where the grab of a value
// half way along its range lies: the digits must stand out of the grab.
TEST_F(EditorInWindow, ASlidersValueStaysReadableOverItsGrab) {
    open(hidden_log());
    app.world().init_resource<SliderRect>();
    app.add_systems(rp::Update{}, rp::system("test::slider", [](rp::World& world) {
                                      ImGui::SetNextWindowPos(ImVec2(60, 40));
                                      ImGui::SetNextWindowSize(ImVec2(64, 40));
                                      ImGui::Begin("slider", nullptr, ImGuiWindowFlags_NoDecoration);
                                      float value = 0.0f;
                                      ImGui::SetNextItemWidth(44.0f);
                                      ImGui::SliderFloat("##value", &value, -1.0f, 1.0f, "%.0f");
                                      *world.resource_mut<SliderRect>() = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
                                      ImGui::End();
                                  }).after("tarquen_editor::main_gui"));
    const auto lit = [](const std::uint8_t* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; };
    // The grab's band: a few columns about the slider's middle, inside its frame.
    const auto contrast = [&](const test_support::x11::RootCapture& shot) {
        const SliderRect& rect = app.world().resource<SliderRect>();
        const int middle = static_cast<int>((rect.min.x + rect.max.x) * 0.5f);
        double darkest = 255.0, brightest = 0.0;
        for (int y = static_cast<int>(rect.min.y) + 2; y < static_cast<int>(rect.max.y) - 2; ++y) {
            for (int x = middle - 2; x <= middle + 2; ++x) {
                darkest = std::min(darkest, lit(shot.pixel(x, y)));
                brightest = std::max(brightest, lit(shot.pixel(x, y)));
            }
        }
        return brightest - darkest;
    };
    const auto screen = frames_until([&](const auto& shot) { return app.world().resource<SliderRect>().max.x > 0 && contrast(shot) > 100.0; });
    EXPECT_GT(contrast(screen), 100.0) << "the digit over the grab is lost in it";
}

TEST_F(EditorInWindow, ThePlugInInstallsTheShellAndMaterializesTheLayoutAfterStartUp) {
    open(hidden_log(), PlayState::Editor);
    rp::World& world = app.world();
    EXPECT_EQ(world.resource<WindowUpdateSettings>(), WindowUpdateSettings::desktop_app());
    EXPECT_FALSE(world.resource<EditorDebugOptions>().enabled);
    EXPECT_TRUE(world.resource<toolbar::EditorToolbarRegistry>().contains("editor_playback"));
    EXPECT_TRUE(world.resource<toolbar::EditorToolbarRegistry>().visible);
    EXPECT_TRUE(world.contains_resource<ViewerCommands>());
    EXPECT_TRUE(world.resource<WindowChrome>().client_decorations);
    EXPECT_TRUE(world.resource<view::ViewRegistry>().contains(viewport::Viewport::kIdentity));
    EXPECT_FALSE(world.resource<Editor>().gui->workspace.has_value());
    frame();
    EXPECT_TRUE(world.resource<Editor>().gui->workspace.has_value());
    EXPECT_EQ(world.resource<Editor>().play_state, PlayState::Editor);
}

TEST_F(EditorInWindow, HoldingSpaceTogglesThePauseOnceAndF10StepsOnce) {
    open(hidden_log(), PlayState::Playing);
    frames(3);
    x11->focus(x11_window());
    frames(3);
    x11->key_down("space");
    frames(30);
    x11->key_up("space");
    frames(3);
    EXPECT_EQ(events(), (std::vector<std::string>{"pause"}));
    EXPECT_TRUE(app.world().resource<Editor>().paused);
    x11->key_down("F10");
    frames(30);
    x11->key_up("F10");
    frames(3);
    EXPECT_EQ(events(), (std::vector<std::string>{"pause", "step"}));
}

TEST_F(EditorInWindow, ThePlayButtonBelowTheTitleBarFlipsThePlayState) {
    open(hidden_log(), PlayState::Playing);
    // The title bar is 34 high; the strip's padding is 8; buttons are 40.
    focus_and_point_at(28, 34 + 8 + 20);
    x11->button_down(1);
    frames(3);
    x11->button_up(1);
    frames(3);
    EXPECT_EQ(events(), (std::vector<std::string>{"play"}));
    EXPECT_EQ(app.world().resource<Editor>().play_state, PlayState::Editor);
}

// A slow frame: the press and the release of a short click both wait in the
// queue for the next one, which must still see the click, and a second click
// queued behind the first is a click of its own.
TEST_F(EditorInWindow, ClicksPressedAndReleasedWithinOneFrameEachCount) {
    open(hidden_log(), PlayState::Playing);
    focus_and_point_at(28, 34 + 8 + 20);
    x11->button_down(1);
    x11->button_up(1);
    frames(3);
    EXPECT_EQ(events(), (std::vector<std::string>{"play"}));
    EXPECT_EQ(app.world().resource<Editor>().play_state, PlayState::Editor);
    for (int click = 0; click < 2; ++click) {
        x11->button_down(1);
        x11->button_up(1);
    }
    frames(4);
    EXPECT_EQ(events(), (std::vector<std::string>{"play", "play", "play"}));
    EXPECT_EQ(app.world().resource<Editor>().play_state, PlayState::Editor);
}

// Paused, only ⏸ is lit; ▶ runs the simulation and is then the one lit.
TEST_F(EditorInWindow, OneOfPlayAndPauseIsLitAndPlayRunsAPausedSimulation) {
    // Tall enough for both buttons.
    constexpr std::uint32_t kTall = 200;
    open(hidden_log(), PlayState::Playing, kWidth, kTall);
    app.world().resource_mut<Editor>()->paused = true;
    frames(3);
    x11->focus(x11_window());
    // Below the 34-high title bar: the strip's 8 of padding, then 40-high buttons 4 apart.
    constexpr int kPlayTop = 34 + 8;
    constexpr int kPauseTop = kPlayTop + 40 + 4;
    const auto lit = [](const test_support::x11::RootCapture& shot, int top) {
        // A corner of the button, clear of its glyph, against the strip's fill past the button's right edge.
        return rgb(shot.pixel(12, top + 4)) != rgb(shot.pixel(52, top + 4));
    };
    x11->move_pointer(kWidth - 4, kTall - 4);
    auto screen = frames_until([&](const auto& shot) { return lit(shot, kPauseTop); });
    EXPECT_TRUE(lit(screen, kPauseTop));
    EXPECT_FALSE(lit(screen, kPlayTop));
    x11->move_pointer(28, kPlayTop + 20);
    frames(3);
    x11->button_down(1);
    frames(3);
    x11->button_up(1);
    frames(3);
    EXPECT_EQ(events(), (std::vector<std::string>{"pause"}));
    EXPECT_EQ(app.world().resource<Editor>().play_state, PlayState::Playing);
    EXPECT_FALSE(app.world().resource<Editor>().paused);
    x11->move_pointer(kWidth - 4, kTall - 4);
    screen = frames_until([&](const auto& shot) { return lit(shot, kPlayTop); });
    EXPECT_TRUE(lit(screen, kPlayTop));
    EXPECT_FALSE(lit(screen, kPauseTop));
}

TEST_F(EditorInWindow, F10DoesNothingWhileEditing) {
    open(hidden_log(), PlayState::Editor);
    frames(3);
    x11->focus(x11_window());
    frames(3);
    x11->key_down("F10");
    frames(5);
    x11->key_up("F10");
    frames(3);
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(app.world().resource<Editor>().paused);
}

/// A search field that takes the keyboard in the first frame.
struct SearchField {
    std::string typed = std::string(32, '\0');
    bool focus = true;
};

TEST_F(EditorInWindow, ShortcutsAreIgnoredWhileATextFieldHasTheKeyboard) {
    open(hidden_log(), PlayState::Playing);
    app.world().init_resource<SearchField>();
    app.add_systems(rp::Update{}, rp::system("test::search", [](rp::World& world) {
                                      SearchField& field = *world.resource_mut<SearchField>();
                                      ImGui::SetNextWindowPos(ImVec2(60, 4));
                                      ImGui::SetNextWindowSize(ImVec2(64, 30));
                                      ImGui::Begin("search", nullptr, ImGuiWindowFlags_NoDecoration);
                                      if (field.focus) ImGui::SetKeyboardFocusHere();
                                      field.focus = false;
                                      ImGui::InputText("##search", field.typed.data(), field.typed.size());
                                      ImGui::End();
                                  }).after("tarquen_editor::main_gui"));
    frames(3);
    x11->focus(x11_window());
    frames(3);
    for (const char* key : {"space", "F10"}) {
        x11->key_down(key);
        frames(3);
        x11->key_up(key);
        frames(3);
    }
    EXPECT_EQ(app.world().resource<SearchField>().typed.c_str(), std::string(" "));
    EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace tarquen_editor::testing
