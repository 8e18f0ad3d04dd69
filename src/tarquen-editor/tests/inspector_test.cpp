/*
 * Tests the controls that an inspector draws for a view, from the registered list through a
 * simulated click to the reported result. Controls are kept per view identity in
 * InspectorControls, while Editor holds the outcome in two parts: inspector_events for the current
 * frame and inspector_state for toggle values that last. The fixture's frame() empties the events
 * before drawing, so a test sees just what the latest frame reported. The last test applies events
 * to a state directly, without a GUI.
 */
#include "test_support/editor/headless_gui.hpp"

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/inspector.hpp>
#include <tarquen_editor/stop.hpp>

#include <render_platform/app/world.hpp>

#include <test_support/panic.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarquen_editor::inspector {
namespace {

namespace rp = render_platform::app;

constexpr std::string_view kScenes = "vorrik::scenes";

// The leading :: is needed: inside this namespace a plain testing means tarquen_editor::testing,
// where HeadlessGui lives.
class Inspector : public ::testing::Test {
protected:
    Inspector() {
        world.insert_resource(Editor{});
        world.insert_resource(InspectorControls{});
    }

    ControlList& controls(std::string_view identity = kScenes) {
        // The first request for an identity creates its empty list, so tests can insert without
        // registering the view.
        return world.resource_mut<InspectorControls>()->controls[std::string(identity)];
    }
    const Editor& editor() { return world.resource<Editor>(); }

    /// One GUI frame: the events are emptied first, as the editor's frame does.
    void frame(ImVec2 pointer = ImVec2(-1.0f, -1.0f), bool pressed = false,
               std::string_view identity = kScenes) {
        world.resource_mut<Editor>()->inspector_events.clear();
        gui.frame([&] { draw_controls(view::ViewIdentity(identity), world); }, pointer, pressed);
    }
    /// A click on the control in row `row` (controls stack from the window's padding).
    void click(int row) {
        frame();  // sizes the font, which the frame height needs
        const ImGuiStyle& style = ImGui::GetStyle();
        // With a padding of 8, a frame height of 19 and a spacing of 4, row 1 is aimed at y = 8 +
        // 23 + 9.5 = 40.5.
        const ImVec2 at(style.WindowPadding.x + 6.0f,
                        style.WindowPadding.y + row * ImGui::GetFrameHeightWithSpacing() + ImGui::GetFrameHeight() / 2);
        // Hover, press, release. Dear ImGui's buttons fire on release, so that frame must come
        // last: a further one would clear the events before the test reads them.
        frame(at, false);
        frame(at, true);
        frame(at, false);
    }

    testing::HeadlessGui gui;
    rp::World world;
};

TEST_F(Inspector, AClickedButtonIsReportedForOneFrameOnly) {
    controls().insert(UIControl{Button{"Reset"}, 11});
    click(0);
    EXPECT_EQ(editor().inspector_events.clicked, std::unordered_set<std::uint64_t>{11});
    frame();
    EXPECT_TRUE(editor().inspector_events.clicked.empty());
}

TEST_F(Inspector, AToggleShowsItsDefaultUntilClickedAndReportsTheChangeOnce) {
    controls().insert(UIControl{Toggle{"Lights", true}, 21});
    frame();
    EXPECT_TRUE(editor().inspector_events.toggled.empty()) << "an untouched toggle reports nothing";
    // The default is not copied into the state; an entry appears with the first click.
    EXPECT_TRUE(editor().inspector_state.toggles.empty());

    click(0);
    EXPECT_EQ(editor().inspector_events.toggled, (std::unordered_map<std::uint64_t, bool>{{21, false}}));
    EXPECT_EQ(editor().inspector_state.toggles, (std::unordered_map<std::uint64_t, bool>{{21, false}}));
    frame();
    EXPECT_TRUE(editor().inspector_events.toggled.empty());

    click(0);
    EXPECT_EQ(editor().inspector_events.toggled, (std::unordered_map<std::uint64_t, bool>{{21, true}}))
        << "the second click starts from the stored value, not the default";
}

// Dear ImGui derives a widget's identity from its label, so equal labels would collide if the
// label alone told the controls apart.
TEST_F(Inspector, TwoControlsWithOneLabelAreClickedIndependently) {
    controls().insert(UIControl{Button{"Go"}, 1});
    controls().insert(UIControl{Button{"Go"}, 2});
    click(1);
    EXPECT_EQ(editor().inspector_events.clicked, std::unordered_set<std::uint64_t>{2});
    click(0);
    EXPECT_EQ(editor().inspector_events.clicked, std::unordered_set<std::uint64_t>{1});
}

TEST_F(Inspector, RemovingTheMiddleControlKeepsTheOthersInOrder) {
    controls().insert(UIControl{Button{"A"}, 1});
    controls().insert(UIControl{Button{"B"}, 2});
    controls().insert(UIControl{Button{"C"}, 3});
    EXPECT_TRUE(controls().remove(2));
    // The result tells whether a control was removed, so an id already gone gives false.
    EXPECT_FALSE(controls().remove(2));
    std::vector<std::uint64_t> ids;
    for (const UIControl& control : controls().controls()) ids.push_back(control.id);
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 3}));
    click(1);
    EXPECT_EQ(editor().inspector_events.clicked, std::unordered_set<std::uint64_t>{3}) << "C moved up a row";
}

TEST_F(Inspector, ControlsShowOnlyInTheirViewAndNeedTheEditorOnlyWhenThereAreSome) {
    controls().insert(UIControl{Button{"Reset"}, 11});
    // Sizes the font first, as click() does, because the position below depends on the frame
    // height.
    frame();
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 first(style.WindowPadding.x + 6.0f, style.WindowPadding.y + ImGui::GetFrameHeight() / 2);
    // The same click that would hit Reset in its own view, made while another view is drawn.
    for (bool pressed : {false, true, false}) frame(first, pressed, "vorrik::joint");
    EXPECT_TRUE(editor().inspector_events.clicked.empty());

    world.remove_resource<Editor>();
    // Calls gui.frame() directly because the fixture's frame() itself needs the Editor resource. A
    // view with no controls must draw without it.
    gui.frame([&] { draw_controls(view::ViewIdentity("vorrik::joint"), world); });
    // The stop comes before any widget, so no frame needs to be open.
    EXPECT_EQ(test_support::caught_message<EditorStop>([&] { draw_controls(view::ViewIdentity(kScenes), world); },
                                                       "<no stop>"),
              "Resource does not exist: tarquen_editor::Editor");
}

// Toggle 1 has no event and keeps its value, 2 is overwritten with false, and 3 is new and gets
// added. The click on 7 leaves no trace in the state.
TEST(InspectorState, AppliedEventsSetTheTogglesAndIgnoreClicks) {
    InspectorState state;
    state.toggles = {{1, true}, {2, true}};
    InspectorEvents events;
    events.clicked = {7};
    events.toggled = {{2, false}, {3, true}};
    state.apply_events(events);
    EXPECT_EQ(state.toggles, (std::unordered_map<std::uint64_t, bool>{{1, true}, {2, false}, {3, true}}));
    events.clear();
    EXPECT_TRUE(events.clicked.empty());
    EXPECT_TRUE(events.toggled.empty());
}

}  // namespace
}  // namespace tarquen_editor::inspector
