/*
 * Checks the title bar at two levels: the pure functions that place the text, bound the label and
 * colour the button icons get tables of numbers, then whole frames are drawn with a simulated
 * pointer. In the frame tests the fixture's world holds the style and a recording window, gestures
 * are sequences of frames, and the outcome is read from the window's list of requests. The region
 * the bar leaves over shows how much height it took.
 */
#include "test_support/editor/headless_gui.hpp"
#include "recording_window.hpp"

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/title_bar.hpp>

#include <render_platform/app/world.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

namespace tarquen_editor {
namespace {

namespace rp = render_platform::app;
using Requests = std::vector<std::string>;

TEST(TitleTextLayout, CentresElidesAndClips) {
    struct Case {
        const char* what;
        float title;
        std::optional<float> separator;
        float document;
        TitleTextLayout expected;
    };
    // A label region from 100 to 300; "…" is 12 wide.
    const Case cases[] = {
        {"everything fits: centred", 50, 10.0f, 40, {150, true, false, false}},
        {"no document: centred", 50, std::nullopt, 0, {175, false, false, false}},
        {"long document: the end of the path", 50, 10.0f, 300, {100, false, true, true}},
        {"long title: from the left edge, clipped", 250, std::nullopt, 0, {100, false, false, false}},
        {"no room after the separator", 250, 10.0f, 40, {100, false, false, false}},
        {"room for the ellipsis only", 178, 10.0f, 100, {100, false, true, false}},
    };
    for (const Case& c : cases) {
        // The region is 200 wide. Title 50, separator 10 and document 40 make 100, so the text
        // starts at 100 + (200 - 100) / 2 = 150. A title of 178 plus the separator leaves exactly
        // the 12 of the ellipsis, so the document is cut to that with no tail.
        const TitleTextLayout got = title_text_layout(100, 300, c.title, c.separator, c.document, 12);
        EXPECT_EQ(got.x, c.expected.x) << c.what;
        EXPECT_EQ(got.document, c.expected.document) << c.what;
        EXPECT_EQ(got.ellipsis, c.expected.ellipsis) << c.what;
        EXPECT_EQ(got.tail, c.expected.tail) << c.what;
    }
    EXPECT_EQ(title_hover_text("Viewer", std::string_view("/a/b/scene.xml")), "Viewer - /a/b/scene.xml");
    EXPECT_EQ(title_hover_text("Viewer", std::nullopt), "Viewer");
}

TEST(TitleLabelSpan, LeavesAQuarterOnEachSideAndEndsBeforeTheButtons) {
    const EditorStyle style;
    // A quarter of 800 on each side gives 200 to 600, and the buttons, 132 wide together, begin at
    // 668 and do not matter.
    EXPECT_EQ(title_label_span(0, 800, false, style), (std::pair{200.0f, 600.0f}));
    EXPECT_EQ(title_label_span(0, 800, true, style), (std::pair{200.0f, 600.0f}));
    // Here the quarter would end at 300, but the buttons begin at 400 - 132 = 268, so they set the
    // end.
    EXPECT_EQ(title_label_span(0, 400, true, style), (std::pair{100.0f, 268.0f}));
    // Narrower than the buttons: an empty region at its left edge.
    EXPECT_EQ(title_label_span(0, 100, true, style), (std::pair{25.0f, 25.0f}));
}

TEST(WindowButtonIcon, IsWhiteOnAHoveredCloseAndHalvedWhileUnfocused) {
    EditorStyle style;
    style.active_text_color = Color32::rgb(200, 101, 50);
    struct Case {
        WindowButton kind;
        bool hovered;
        bool focused;
        ImU32 expected;
    };
    // Unfocused halves all four channels, alpha included, and rounds halves up: 101 becomes 51 and
    // 255 becomes 128. Hover changes the colour of Close only; a hovered Maximize keeps the text
    // colour.
    const Case cases[] = {
        {WindowButton::Close, true, true, IM_COL32(255, 255, 255, 255)},
        {WindowButton::Close, true, false, IM_COL32(128, 128, 128, 128)},
        {WindowButton::Close, false, true, IM_COL32(200, 101, 50, 255)},
        {WindowButton::Maximize, true, true, IM_COL32(200, 101, 50, 255)},
        {WindowButton::Restore, false, false, IM_COL32(100, 51, 25, 128)},
        {WindowButton::Minimize, true, false, IM_COL32(100, 51, 25, 128)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window_button_icon_color(c.kind, c.hovered, c.focused, style), c.expected)
            << int(c.kind) << c.hovered << c.focused;
    }
}

/// The bar across a 400 x 300 display: label region 106..268, the buttons
/// minimise 268..310, maximise 310..352, close 352..400, all 34 high.
class TitleBarFrame : public ::testing::Test {
protected:
    TitleBarFrame() { world.insert_resource(EditorStyle{}); }
    // Draws one frame before each test, so region is already filled in when the test body starts.
    void SetUp() override { frame(); }

    void frame(ImVec2 pointer = ImVec2(-1, -1), bool pressed = false) {
        gui.frame(
            [&] {
                // The region starts from the full display in every frame because drawing the bar
                // shrinks it; otherwise the heights of successive frames would add up.
                region = testing::HeadlessGui::display();
                TitleBar{}.draw(region, world, document);
            },
            pointer, pressed);
    }
    // Rests, presses and releases at one point, one frame each, so the press arrives with the
    // pointer already over its target.
    void click(ImVec2 at) {
        frame(at);
        frame(at, true);
        frame(at);
    }
    // Moves in two steps with the button held and releases where it ended. The tests expect a
    // single "move" for the whole gesture, not one for each step.
    void drag(ImVec2 from) {
        frame(from);
        frame(from, true);
        frame(ImVec2(from.x + 30, from.y + 10), true);
        frame(ImVec2(from.x + 60, from.y + 20), true);
        frame(ImVec2(from.x + 60, from.y + 20));
    }
    // Two clicks at the same point without a pause; ImGui counts them as a double click only if
    // they are close in both time and place.
    void double_click(ImVec2 at) {
        frame(at);
        frame(at, true);
        frame(at);
        frame(at, true);
        frame(at);
    }

    rp::World world;
    // Declared after world because its initializer uses it; members are initialized in the order
    // of declaration. The tests read the requests and change the window's state through this
    // pointer.
    std::shared_ptr<testing::RecordingWindow> window = testing::install_recording_window(world);
    testing::HeadlessGui gui;
    ShellRegion region;
    std::optional<std::string_view> document;
    // The pointer targets are midpoints: close is (352 + 400) / 2 = 376, and the title is (106 +
    // 268) / 2 = 187.
    const ImVec2 kClose{376, 17};
    const ImVec2 kMaximize{331, 17};
    const ImVec2 kMinimize{289, 17};
    const ImVec2 kCentre{187, 17};
};

TEST_F(TitleBarFrame, TheButtonsCloseMinimizeAndMaximizeThenRestore) {
    EXPECT_EQ(region.remaining_min.y, 34.0f);
    click(kClose);
    click(kMinimize);
    click(kMaximize);
    // Maximized now: the same button restores.
    click(kMaximize);
    EXPECT_EQ(window->requests, (Requests{"close", "minimize", "maximized(true)", "maximized(false)"}));
}

TEST_F(TitleBarFrame, DraggingTheTitleMovesTheWindowAndADoubleClickMaximizes) {
    drag(kCentre);
    EXPECT_EQ(window->requests, (Requests{"move", "release"}));
    window->requests.clear();
    double_click(kCentre);
    EXPECT_EQ(window->requests, (Requests{"maximized(true)"}));
}

TEST_F(TitleBarFrame, NativeDecorationsShowNoButtonsButTheTitleStillMovesTheWindow) {
    *world.resource_mut<WindowChrome>() = WindowChrome{true, false};
    // These points hit buttons in the other mode; here a plain click on them must send no request.
    click(kClose);
    click(kMinimize);
    EXPECT_TRUE(window->requests.empty());
    drag(kCentre);
    double_click(kCentre);
    EXPECT_EQ(window->requests, (Requests{"move", "release", "maximized(true)"}));
}

TEST_F(TitleBarFrame, AFullscreenWindowShowsTheTitleOnlyAndIgnoresClicksAndDrags) {
    window->is_windowed = false;
    click(kClose);
    drag(kCentre);
    double_click(kCentre);
    EXPECT_TRUE(window->requests.empty());
    EXPECT_EQ(region.remaining_min.y, 34.0f);
}

TEST_F(TitleBarFrame, WithoutASnapshotNothingIsDrawn) {
    *world.resource_mut<WindowChrome>() = WindowChrome{false, false};
    frame();
    // The frame drawn in SetUp had left 34 here, so 0 shows that this last frame took no height.
    EXPECT_EQ(region.remaining_min.y, 0.0f);
}

}  // namespace
}  // namespace tarquen_editor
