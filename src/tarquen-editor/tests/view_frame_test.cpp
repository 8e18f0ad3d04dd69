/*
 * Checks the frame that draw_raw puts around a view: the inset taken from the style, the inspector
 * controls placed after the content, and the stop when the style is absent. An empty view records
 * where its content would start, and the fixture records the cursor just before, so the difference
 * is the inset. Margin rounding and the default tab title are tested without a frame.
 */
#include "test_support/editor/headless_gui.hpp"

#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/inspector.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/view/view.hpp>

#include <render_platform/app/world.hpp>

#include <test_support/panic.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_set>

namespace tarquen_editor::view {
namespace {

namespace rp = render_platform::app;

/// Any component: an entity spawned with one.
struct Marker {};

TEST(PanelMargin, RoundsToTheNearestUnitAndSaturatesToASignedByte) {
    struct Case {
        float margin;
        std::int8_t units;
    };
    // The half in 2.5 goes up to 3, not to the even 2, and NaN gives 0. Converting 1e30 straight
    // to an integer type is undefined in C++, so the limits have to be applied while the value is
    // still a float.
    const Case cases[] = {{8.0f, 8},     {3.6f, 4},      {2.5f, 3},     {300.0f, 127},
                          {-500.0f, -128}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1e30f, 127}, {-1e30f, -128}};
    for (const Case& c : cases) EXPECT_EQ(panel_margin_units(c.margin), c.units) << c.margin;
}

/// Draws nothing; notes where its content would start.
struct Empty final : View {
    static constexpr std::string_view kIdentity = "vorrik::empty";
    void on_register(rp::App&) const override {}
    void draw(ViewContext&) const override { content_start = ImGui::GetCursorScreenPos(); }
    // Static because draw is const and each frame uses a temporary view; it holds the position
    // from the latest draw.
    static inline ImVec2 content_start;
};

class ViewFrame : public ::testing::Test {
protected:
    ViewFrame() {
        world.insert_resource(Editor{});
        world.insert_resource(EditorStyle{});
        world.insert_resource(inspector::InspectorControls{});
    }
    void draw(ImVec2 pointer = ImVec2(-1.0f, -1.0f), bool pressed = false) {
        // Cleared before each frame, so afterwards the events are those of the last frame alone.
        world.resource_mut<Editor>()->inspector_events.clear();
        gui.frame(
            [&] {
                body_start = ImGui::GetCursorScreenPos();
                ViewContext context{ViewIdentity(Empty::kIdentity), ViewId(1), entity, entity, world, false};
                Empty{}.draw_raw(context);
            },
            pointer, pressed);
    }

    testing::HeadlessGui gui;
    rp::World world;
    // Needs world to be constructed already, so it must stay declared after it.
    rp::Entity entity = world.spawn(Marker{});
    ImVec2 body_start;
};

TEST_F(ViewFrame, ContentStartsInsideTheStylesInset) {
    // The inset is the rounded margin, so 3.6 moves the content by 4. The style is changed between
    // frames and must take effect in the next one.
    for (const auto& [margin, inset] : {std::pair{8.0f, 8.0f}, {3.6f, 4.0f}, {0.0f, 0.0f}}) {
        world.resource_mut<EditorStyle>()->panel_margin = margin;
        draw();
        EXPECT_EQ(Empty::content_start.x - body_start.x, inset) << margin;
        EXPECT_EQ(Empty::content_start.y - body_start.y, inset) << margin;
    }
}

TEST_F(ViewFrame, TheViewsInspectorControlsFollowItsContent) {
    // Controls are looked up by the view's identity, so this key has to match Empty::kIdentity.
    // The 5 is the id that a click reports.
    world.resource_mut<inspector::InspectorControls>()->controls["vorrik::empty"].insert(
        inspector::UIControl{inspector::Button{"Reset"}, 5});
    draw();
    // The view submits no items, so the button begins where the content would. A point 6 to the
    // right and half a frame height down falls inside it.
    const ImVec2 at(Empty::content_start.x + 6.0f, Empty::content_start.y + ImGui::GetFrameHeight() / 2);
    // Rest, press, release: the button reports its click on release, which is the last frame and
    // so survives the clearing in draw.
    for (bool pressed : {false, true, false}) draw(at, pressed);
    EXPECT_EQ(world.resource<Editor>().inspector_events.clicked, std::unordered_set<std::uint64_t>{5});
}

TEST_F(ViewFrame, AWorldWithoutTheStyleStops) {
    world.remove_resource<EditorStyle>();
    ViewContext context{ViewIdentity(Empty::kIdentity), ViewId(1), entity, entity, world, false};
    // The style is read before anything is drawn, so no frame needs to be open.
    EXPECT_EQ(test_support::caught_message<EditorStop>([&] { Empty{}.draw_raw(context); }, "<no stop>"),
              "Resource does not exist: tarquen_editor::EditorStyle");
}

TEST(ViewTitle, TheDefaultTabTitleIsTheGivenTitle) {
    rp::World world;
    const rp::Entity entity = world.spawn(Marker{});
    // An empty title is passed through as well, with no substitute text.
    for (const char* title : {"Joint (2)", ""}) EXPECT_EQ(Empty{}.tab_title(title, entity, world), title);
}

}  // namespace
}  // namespace tarquen_editor::view
