#include "editor_window.hpp"

#include <tarquen_editor/log/log_panel.hpp>
#include <tarquen_editor/log/log_panel_state.hpp>

#include <test_support/x11/pointer_click.hpp>
#include <vorrik_log/sink/record.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tarquen_editor::testing {
namespace {

using vorrik_log::facade::Level;
using vorrik_log::sink::LogRecord;

constexpr std::uint32_t kWide = 480;
constexpr std::uint32_t kTall = 240;

constexpr Rgb kInfo{0, 218, 126};
constexpr Rgb kWarn{255, 122, 12};
constexpr Rgb kError{255, 105, 129};

/// The log panel alone in the editor's real window, its queue holding the
/// host-owned warn row, then an info, a warn and an error record.
class LogPanelInWindow : public EditorInWindow {
protected:
    void SetUp() override {
        log::build_log_capture(app, 100, nullptr);
        open(layout::new_view<log::LogPanel>(), PlayState::Playing, kWide, kTall);
        for (const auto& [level, message] : {std::pair{Level::info, "alpha one"}, std::pair{Level::warn, "beta two"},
                                             std::pair{Level::error, "gamma three"}}) {
            push(level, message);
        }
        frames(3);
        x11->focus(x11_window());
        frames(3);
    }

    void push(Level level, std::string_view message) {
        app.world().resource<log::AppLogResource>().queue->push(LogRecord::synthetic(level, "test", message));
    }
    const log::LogPanelState& state() { return app.world().resource<log::LogPanelState>(); }

    /// The window Dear ImGui drew the panel's frame in.
    static const ImGuiWindow& panel_frame() {
        for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            const std::string_view name = window->Name;
            if (name.find("/view_frame") != std::string_view::npos && name.find("log_rows") == std::string_view::npos)
                return *window;
        }
        ADD_FAILURE() << "the log panel was not drawn";
        return *ImGui::GetCurrentContext()->Windows.front();
    }
    /// Where a toolbar item's centre lies, `offset` points from the panel's
    /// left edge; the toolbar is the panel's first row.
    static ImVec2 toolbar_at(float offset) {
        const ImVec2 start = panel_frame().DC.CursorStartPos;
        return ImVec2(start.x + offset, start.y + ImGui::GetFrameHeight() * 0.5f);
    }
    /// The toolbar's items left to right: "Error Pause", the switch (40
    /// wide), a separator, the level combo (120), a separator, "Clear".
    static float switch_offset() { return ImGui::CalcTextSize("Error Pause").x + ImGui::GetStyle().ItemSpacing.x + 20.0f; }
    static float combo_offset() { return switch_offset() + 20.0f + 2.0f * ImGui::GetStyle().ItemSpacing.x + 1.0f + 60.0f; }
    static float clear_offset() {
        return combo_offset() + 60.0f + 2.0f * ImGui::GetStyle().ItemSpacing.x + 1.0f + ImGui::CalcTextSize("Clear").x * 0.5f +
               ImGui::GetStyle().FramePadding.x;
    }
    ImVec2 search_field() { return ImVec2(panel_frame().Pos.x + panel_frame().Size.x - 24.0f, toolbar_at(0.0f).y); }

    void click(ImVec2 at) {
        test_support::x11::click(*x11, static_cast<int>(at.x), static_cast<int>(at.y), [this](int count) { frames(count); });
    }
    void type(std::string_view keys) {
        for (const char key : keys) {
            const std::string name = key == ' ' ? "space" : std::string(1, key);
            x11->key_down(name);
            frames(2);
            x11->key_up(name);
            frames(2);
        }
        frames(3);
    }
    /// Pixels of the window within a few steps of `colour`: the level labels' glyphs.
    int pixels_of(const Rgb& colour) const {
        const test_support::x11::RootCapture shot = x11->capture(0, 0, kWide, kTall);
        int seen = 0;
        for (std::uint32_t y = 0; y < kTall; ++y) {
            for (std::uint32_t x = 0; x < kWide; ++x) {
                const std::uint8_t* p = shot.pixel(x, y);
                int off = 0;
                for (int c = 0; c < 3; ++c) off = std::max(off, std::abs(int(p[c]) - int(colour[c])));
                seen += off <= 40;
            }
        }
        return seen;
    }
    std::vector<std::string> rows() {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < state().visible().size(); ++i) texts.push_back(state().entries()[state().visible()[i]].text);
        return texts;
    }
};

TEST_F(LogPanelInWindow, TypedSearchTextLeavesTheMatchingRowsOnScreenAndSpaceDoesNotPause) {
    EXPECT_GT(pixels_of(kInfo), 10);
    EXPECT_GT(pixels_of(kWarn), 10);
    EXPECT_GT(pixels_of(kError), 10);
    click(search_field());
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    type("gam");
    EXPECT_EQ(state().search(), "gam");
    EXPECT_EQ(rows(), std::vector<std::string>{"gamma three"});
    EXPECT_EQ(pixels_of(kInfo), 0);
    EXPECT_EQ(pixels_of(kWarn), 0);
    EXPECT_GT(pixels_of(kError), 10);
    type("x");
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(pixels_of(kError), 0);
    x11->key_down("BackSpace");
    frames(2);
    x11->key_up("BackSpace");
    frames(3);
    // A blank typed into the search box is text, not the pause shortcut.
    type("ma ");
    EXPECT_EQ(state().search(), "gamma ");
    EXPECT_EQ(rows(), std::vector<std::string>{"gamma three"});
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(app.world().resource<Editor>().paused);
}

TEST_F(LogPanelInWindow, TheToolbarSwitchLevelComboAndClearWorkWhenPressed) {
    ASSERT_TRUE(state().error_pause);
    click(toolbar_at(switch_offset()));
    EXPECT_FALSE(state().error_pause);

    click(toolbar_at(combo_offset()));
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_FALSE(g.OpenPopupStack.empty());
    const ImGuiWindow* list = g.OpenPopupStack.back().Window;
    ASSERT_NE(list, nullptr);
    // "ERROR" is the list's first item.
    click(ImVec2(list->Pos.x + list->Size.x * 0.5f, list->Pos.y + g.Style.WindowPadding.y + ImGui::GetTextLineHeight() * 0.5f));
    frames(10);
    EXPECT_EQ(state().min_level(), Level::error);
    EXPECT_EQ(rows(), std::vector<std::string>{"gamma three"});
    EXPECT_EQ(pixels_of(kWarn), 0);
    EXPECT_GT(pixels_of(kError), 10);

    click(toolbar_at(clear_offset()));
    EXPECT_EQ(state().entries().size(), 0u);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(pixels_of(kError), 0);
    // New records show again, still filtered.
    push(Level::warn, "later warn");
    push(Level::error, "later error");
    frames(3);
    EXPECT_EQ(rows(), std::vector<std::string>{"later error"});
    EXPECT_GT(pixels_of(kError), 10);
    EXPECT_EQ(state().min_level(), Level::error);
    // Neither press reached the editor's play controls.
    EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace tarquen_editor::testing
