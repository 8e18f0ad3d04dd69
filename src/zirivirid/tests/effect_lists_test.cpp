// The Scenes panel's SSAO quality and SSGI resolution entries: which one is
// shown selected, what a click sets, and the section's changed flag.

#include "gui_frame.hpp"

#include <zirivirid/ui/effect_lists.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace zirivirid::ui::effect_lists {
namespace {

using Quality = render_toolkit::ssao::ScreenSpaceAmbientOcclusionQualityLevel;
constexpr const char* kWindow = "effect lists";
/// The selected entry's background, in a colour nothing else draws.
const ImVec4 kSelected(1.0f, 0.0f, 1.0f, 1.0f);

/// The entries in a window of their own, the selected one painted kSelected.
class EffectLists : public ::testing::Test {
protected:
    EffectLists() { ImGui::GetStyle().Colors[ImGuiCol_Header] = kSelected; }

    template <class List>
    auto window(List&& list) {
        return [this, list] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(200, 200));
            ImGui::Begin(kWindow);
            list();
            ImGui::End();
        };
    }

    /// How many entries are painted as selected.
    template <class Draw>
    int selected_rows(Draw&& draw) {
        // Away from the entries, so that none is painted as hovered.
        ImGui::GetIO().MousePos = ImVec2(-1000, -1000);
        gui.run(draw);
        const ImU32 colour = ImGui::ColorConvertFloat4ToU32(kSelected);
        const ImDrawList& drawn = *ImGui::FindWindowByName(kWindow)->DrawList;
        int painted = 0;
        for (const ImDrawVert& vertex : drawn.VtxBuffer) painted += vertex.col == colour ? 1 : 0;
        // A filled rectangle is four vertices.
        EXPECT_EQ(painted % 4, 0);
        return painted / 4;
    }

    /// Clicks the entry `label`.
    template <class Draw>
    bool click(Draw&& draw, const char* label) {
        const std::optional<ImVec2> at = gui.find(draw, kWindow, label);
        if (!at) return false;
        gui.step(draw, *at, false);
        gui.step(draw, *at, true);
        gui.step(draw, *at, false);
        return true;
    }

    testing::GuiFrame gui;
};

TEST_F(EffectLists, ACustomQualityIsSelectedByNoneAndHighReplacesItRaisingTheFlag) {
    Quality level{Quality::Custom{4, 2}};
    bool changed = false;
    const auto draw = window([&] { ssao_quality_list(level, changed); });
    EXPECT_EQ(selected_rows(draw), 0);
    ASSERT_TRUE(click(draw, "High"));
    EXPECT_EQ(level, Quality{Quality::High{}});
    EXPECT_TRUE(changed);
    EXPECT_EQ(selected_rows(draw), 1);

    // Choosing the current level changes nothing and lowers no flag.
    ASSERT_TRUE(click(draw, "High"));
    EXPECT_TRUE(changed);
    changed = false;
    ASSERT_TRUE(click(draw, "High"));
    EXPECT_FALSE(changed);
    ASSERT_TRUE(click(draw, "Low"));
    EXPECT_EQ(level, Quality{Quality::Low{}});
    EXPECT_TRUE(changed);
}

TEST_F(EffectLists, ADivisorOfThreeIsSelectedByNoneAndTheFlagSaysWhetherAChoiceChangedIt) {
    std::uint32_t divisor = 3;
    bool changed = false;
    const auto draw = window([&] { ssgi_resolution_list(divisor, changed); });
    EXPECT_EQ(selected_rows(draw), 0);
    ASSERT_TRUE(click(draw, "1:4"));
    EXPECT_EQ(divisor, 4u);
    EXPECT_TRUE(changed);
    EXPECT_EQ(selected_rows(draw), 1);
    // A frame without a change sets the flag back.
    gui.run(draw);
    EXPECT_FALSE(changed);
    ASSERT_TRUE(click(draw, "1:8"));
    EXPECT_EQ(divisor, 8u);
    ASSERT_TRUE(click(draw, "1:1"));
    EXPECT_EQ(divisor, 1u);
}

}  // namespace
}  // namespace zirivirid::ui::effect_lists
