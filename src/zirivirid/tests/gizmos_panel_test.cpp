/*
 * Draws the gizmo settings panel in an ImGui window, clicks and drags its widgets and checks both
 * the text shown and the settings stored in the world. The fixture owns the world with the two
 * resources the panel edits, GizmosSettings and the gizmo buffer. Widgets are located from the
 * last drawn frame, so a test draws once with text() before it clicks, drags or hovers.
 */
#include "view_window.hpp"

#include <zirivirid/gizmos/settings.hpp>
#include <zirivirid/ui/gizmos.hpp>

#include <render_platform/render/gizmos.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zirivirid::ui::gizmos {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using zirivirid::gizmos::GizmosSettings;

constexpr const char* kPanel = zirivirid::testing::ViewWindow<Gizmos>::kName;

class GizmosPanel : public ::testing::Test {
protected:
    GizmosPanel() {
        world.insert_resource(GizmosSettings{});
        world.insert_resource(rr::Gizmos{});
    }

    std::string text() { return panel.text(); }
    GizmosSettings& settings() { return world.resource_mut<GizmosSettings>().bypass_change_detection(); }

    /// Where the switch of `on` is.
    std::optional<ImVec2> switch_of(const bool& on) {
        ImGuiWindow* window = ImGui::FindWindowByName(kPanel);
        if (window == nullptr) return std::nullopt;
        // Rebuilds the id of the switch: the field's address is hashed in the window's scope, then
        // "toggle" within that. `on` must therefore be a reference to the field inside the world's
        // resource, because a copy has another address and would not be found.
        return panel.find_id(ImHashStr("toggle", 0, window->GetID(static_cast<const void*>(&on))));
    }
    void flip(const bool& on) {
        const std::optional<ImVec2> at = switch_of(on);
        ASSERT_TRUE(at);
        panel.click(*at);
    }
    /// Drags the slider under `label` far to the left.
    void drag_to_minimum(const char* label) {
        const std::optional<ImVec2> at = panel.slider(label);
        ASSERT_TRUE(at) << label;
        // The target lies outside the left edge of the window, so the value is pushed past the
        // slider's lower end and must be clamped.
        panel.drag(*at, ImVec2(-500, at->y));
    }
    // The name ImGui gives its first tooltip window.
    bool tooltip_shown() { return panel.gui.shown("##Tooltip_00"); }

    // Must stay declared before the panel, which is constructed with a reference to it. Members
    // are initialised in declaration order and the constructor body runs last, so the resources
    // are in place by the time a test draws.
    rp::World world;
    zirivirid::testing::ViewWindow<Gizmos> panel{world, ImVec2(400, 800)};
};

/// The position of each text in `shown`, in order; npos once one is missing.
std::vector<std::size_t> positions(const std::string& shown, const std::vector<std::string>& texts) {
    // Each search starts after the previous match, so "Joint" followed by "Joint Size" needs two
    // separate places in the text. At the first missing text npos is stored and the loop ends, so
    // the result may be shorter than the list.
    std::vector<std::size_t> found;
    std::size_t from = 0;
    for (const std::string& text : texts) {
        from = shown.find(text, from);
        found.push_back(from);
        if (from == std::string::npos) break;
        from += text.size();
    }
    return found;
}

TEST_F(GizmosPanel, WithEverySwitchOffTheRowsComeInOrderWithoutTheConditionalOnes) {
    const std::string shown = text();
    const std::vector<std::string> rows{"Axes",  "Hierachy",        "Contacts",        "InitBound", "BVHColliderAabb",
                                        "BoundingVolume", "BVH",    "BpGrid",          "Velocity",  "Camera Frustums",
                                        "Dynamic Collider", "Static Collider", "Joint", "Joint Size", "Site",
                                        "Line Width", "Line Type", "Solid"};
    const std::vector<std::size_t> found = positions(shown, rows);
    ASSERT_EQ(found.size(), rows.size()) << shown;
    // If only the last row is missing the sizes still agree, so the final position has to be
    // checked as well.
    EXPECT_NE(found.back(), std::string::npos) << shown;
    for (const char* hidden : {"Contact Scale", "Frustum Scale", "ConvexHull"}) {
        EXPECT_EQ(shown.find(hidden), std::string::npos) << hidden;
    }
}

TEST_F(GizmosPanel, SwitchesShowTheirRowsInTheFrameOfTheClick) {
    text();
    flip(settings().draw_contacts);
    EXPECT_TRUE(settings().draw_contacts);
    const std::string with_contacts = text();
    const std::vector<std::size_t> found = positions(with_contacts, {"Contacts", "Contact Scale", "InitBound"});
    // The search stops at the first text it cannot find, so a valid last position proves that all
    // three are present and in this order.
    EXPECT_NE(found.back(), std::string::npos) << with_contacts;

    flip(settings().draw_camera_frustum);
    EXPECT_NE(text().find("Frustum Scale"), std::string::npos);
}

TEST_F(GizmosPanel, ConvexHullShowsWhileEitherColliderSwitchIsOnAndHidingItKeepsItsValue) {
    struct Case {
        bool dynamic;
        bool fixed;
        bool shown;
    };
    for (const Case c : {Case{true, false, true}, Case{false, true, true}, Case{true, true, true}, Case{false, false, false}}) {
        settings().draw_collider = c.dynamic;
        settings().draw_static_collider = c.fixed;
        // Set again for each case, so that the check after drawing shows whether a frame with the
        // row hidden cleared the value.
        settings().draw_convex_collider = true;
        EXPECT_EQ(text().find("ConvexHull") != std::string::npos, c.shown) << c.dynamic << c.fixed;
        EXPECT_TRUE(settings().draw_convex_collider);
    }
    // Switching the last collider off hides the row in the same frame.
    settings().draw_static_collider = true;
    text();
    flip(settings().draw_static_collider);
    EXPECT_EQ(text().find("ConvexHull"), std::string::npos);
}

TEST_F(GizmosPanel, SlidersClampJointSizeAndLineWidth) {
    text();
    drag_to_minimum("Joint Size");
    EXPECT_EQ(settings().joint_size, 0.001f);
    // Starts well above zero so that the drag has to change the width to reach the lower limit.
    world.resource_mut<rr::Gizmos>()->default_config().line_width = 3.0f;
    drag_to_minimum("Line Width");
    EXPECT_EQ(world.resource_mut<rr::Gizmos>()->default_config().line_width, 0.0f);
}

TEST_F(GizmosPanel, TheLineTypeComboWritesTheDefaultGroupsStyle) {
    text();
    ASSERT_TRUE(panel.click("##line type"));
    // The open list is an ImGui window of its own, so the entry is looked up there and not in the
    // panel.
    ASSERT_TRUE(panel.click("Dashed", "##Combo_00"));
    EXPECT_EQ(world.resource_mut<rr::Gizmos>()->default_config().style, rr::GizmoLineStyle::dashed);
    EXPECT_NE(text().find("Dashed"), std::string::npos);
}

TEST_F(GizmosPanel, HintsShowOnTheLabelOnly) {
    text();
    struct Case {
        const bool* on;
        bool hinted;
    };
    for (const Case c : {Case{&settings().draw_bvh, true}, Case{&settings().draw_site, true},
                         Case{&settings().draw_camera_frustum, true}, Case{&settings().draw_axes, false}}) {
        const std::optional<ImVec2> at = switch_of(*c.on);
        ASSERT_TRUE(at);
        // Hovering the switch itself must give no hint, even for rows whose label has one.
        panel.hover(*at);
        EXPECT_FALSE(tooltip_shown());
        // The label text sits a frame padding below the row top, where the switch starts.
        const ImVec2 label(ImGui::FindWindowByName(kPanel)->Pos.x + 12.0f, at->y + 6.0f);
        panel.hover(label, 2);
        EXPECT_EQ(tooltip_shown(), c.hinted);
    }
}

}  // namespace
}  // namespace zirivirid::ui::gizmos
