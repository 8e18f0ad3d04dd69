/*
 * Draws a single panel in a real window, clicks it at points found through ImGui IDs, and checks
 * the result in the world's resources and in the rendered pixels. The setup callback inserts the
 * resources the panel works on before anything is drawn. Both tests end by requiring an empty list
 * of validation messages.
 */
#include "panel_in_window.hpp"

#include <zirivirid/gizmos/settings.hpp>
#include <zirivirid/ui/gizmos.hpp>
#include <zirivirid/ui/scenes.hpp>

#include <render_platform/render/gizmos.hpp>
#include <render_toolkit/visual/visual_config.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zirivirid::ui {
namespace {

using render_toolkit::visual::VisualConfig;
using zirivirid::testing::PanelInWindow;

TEST(PanelsInWindow, ClickingGroup2KeepsOnlyTheShownGroupsAndLightsTheButton) {
    PanelInWindow<scenes::Scenes> panel(240, 200, [](render_platform::app::World& world) {
        VisualConfig config;
        // Bits 0, 1 and 4 are set. The click on group 2 has to leave 0x07, bits 0 to 2, so it
        // turns bit 2 on and also drops bit 4.
        config.group_visibility_mask = 0x13;
        world.insert_resource(std::move(config));
        world.insert_resource(scenes::KeyframeConfig{});
    });
    const auto at = panel.find([] { return ImGui::GetID("Group 2"); });
    ASSERT_TRUE(at);
    // Right of the label, inside the button: its fill, not a glyph.
    const int fill_x = (*at)[0] + 60;
    // The pointer leaves the button before both pixel reads, so the two colours differ by
    // selection and not by hovering.
    panel.away();
    const auto unselected = panel.pixel(fill_x, (*at)[1]);
    panel.click(*at);
    EXPECT_EQ(panel.app.world().resource<VisualConfig>().group_visibility_mask, 0x07u);
    panel.away();
    EXPECT_NE(panel.pixel(fill_x, (*at)[1]), unselected);
    EXPECT_EQ(test_support::validation_messages(panel.app), std::vector<std::string>{});
}

TEST(PanelsInWindow, SwitchingContactsOnShowsTheContactScaleSliderBelowIt) {
    PanelInWindow<gizmos::Gizmos> panel(240, 480, [](render_platform::app::World& world) {
        world.insert_resource(zirivirid::gizmos::GizmosSettings{});
        world.insert_resource(render_platform::render::Gizmos{});
    });
    auto& settings = panel.app.world().resource_mut<zirivirid::gizmos::GizmosSettings>().bypass_change_detection();
    const bool* contacts = &settings.draw_contacts;
    // The toggle's ID is the hash of "toggle" seeded with the ID of the field's address, so the
    // pointer has to be that of the resource stored in the world, not of a copy.
    const auto at = panel.find([contacts] { return ImHashStr("toggle", 0, ImGui::GetID(static_cast<const void*>(contacts))); });
    ASSERT_TRUE(at);
    panel.click(*at);
    EXPECT_TRUE(settings.draw_contacts);
    const auto shown = panel.find([] { return ImGui::GetID("Contact Scale"); });
    ASSERT_TRUE(shown);
    // ImGui's y grows downwards, so a larger y means the slider lies below the toggle.
    EXPECT_GT((*shown)[1], (*at)[1]);
    EXPECT_EQ(test_support::validation_messages(panel.app), std::vector<std::string>{});
}

}  // namespace
}  // namespace zirivirid::ui
