/*
 * Drives two widgets through headless ImGui frames: a toggle switch that flips a bool and an array
 * slider that edits three floats. Each fixture keeps the value and the last item's rectangle
 * between frames, and the tests aim the pointer with that rectangle. A first frame is therefore
 * needed before any click or drag, and what a widget returns is checked frame by frame.
 */
#include "test_support/editor/headless_gui.hpp"

#include <tarquen_editor/toggle_switch.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <string>
#include <vector>

namespace tarquen_editor {
namespace {

class ToggleSwitch : public ::testing::Test {
protected:
    /// One frame drawing the switch at the window's cursor; records its rectangle.
    bool draw(ImVec2 pointer = ImVec2(-1, -1), bool pressed = false, bool disabled = false) {
        bool changed = false;
        gui.frame(
            [&] {
                // Begin and End depend on the same flag, since ImGui needs them balanced within
                // the frame.
                if (disabled) ImGui::BeginDisabled();
                changed = toggle_ui(value);
                // ImGui reports the rectangle of the item submitted last, so this has to follow
                // the switch directly.
                min = ImGui::GetItemRectMin();
                max = ImGui::GetItemRectMax();
                animation = toggle_animation(value);
                if (disabled) ImGui::EndDisabled();
            },
            pointer, pressed);
        return changed;
    }
    /// A click in the middle of the switch: changes reported in the release frame only.
    std::array<bool, 3> click(bool disabled = false) {
        // Uses the rectangle of the previous draw, so a test must draw once before it clicks.
        const ImVec2 at((min.x + max.x) / 2, (min.y + max.y) / 2);
        // Elements of a braced list are evaluated from left to right, which fixes the order hover,
        // press, release; function arguments would not guarantee it.
        return {draw(at, false, disabled), draw(at, true, disabled), draw(at, false, disabled)};
    }

    testing::HeadlessGui gui;
    bool value = false;
    ImVec2 min;
    ImVec2 max;
    // Starts outside the range 0 to 1, so a frame that failed to set it could not pass for a
    // resting switch.
    float animation = -1.0f;
};

TEST_F(ToggleSwitch, IsFortyByTwentyWithAKnobOfSevenAndAHalf) {
    draw();
    EXPECT_EQ(max.x - min.x, 40.0f);
    EXPECT_EQ(max.y - min.y, 20.0f);
    const ToggleGeometry off = toggle_geometry(min, max, 0.0f);
    const ToggleGeometry on = toggle_geometry(min, max, 1.0f);
    EXPECT_EQ(off.knob_radius, 7.5f);
    // The knob's centre stays half the height, 10, from either end and travels 20 between them.
    // With a radius of 7.5 that leaves a rim of 2.5.
    EXPECT_EQ(off.knob_centre.x, min.x + 10.0f);
    EXPECT_EQ(on.knob_centre.x, max.x - 10.0f);
    EXPECT_EQ(on.knob_centre.y, (min.y + max.y) / 2);
}

TEST_F(ToggleSwitch, AClickFlipsOnceAndTheKnobSlidesToTheOtherEnd) {
    draw();
    EXPECT_EQ(animation, 0.0f);
    EXPECT_EQ(click(), (std::array<bool, 3>{false, false, true}));
    EXPECT_TRUE(value);
    // One frame after the flip the knob is on its way, not at the end.
    EXPECT_GT(animation, 0.0f);
    EXPECT_LT(animation, 1.0f);
    std::vector<float> path{animation};
    for (int frame = 0; frame < 30; ++frame) {
        // The change is reported once, in the release frame; the frames that only animate return
        // false.
        EXPECT_FALSE(draw());
        path.push_back(animation);
    }
    // The knob may rest but never move back, and it must arrive at exactly 1 within the 30 frames.
    for (std::size_t i = 1; i < path.size(); ++i) EXPECT_GE(path[i], path[i - 1]);
    EXPECT_EQ(path.back(), 1.0f);
    EXPECT_TRUE(value);
    EXPECT_EQ(click(), (std::array<bool, 3>{false, false, true}));
    EXPECT_FALSE(value);
}

TEST_F(ToggleSwitch, ADisabledSwitchIsDrawnButIgnoresClicks) {
    // Gives click a rectangle to aim at; a disabled switch still takes up its full width.
    draw(ImVec2(-1, -1), false, true);
    EXPECT_EQ(max.x - min.x, 40.0f);
    EXPECT_EQ(click(true), (std::array<bool, 3>{false, false, false}));
    EXPECT_FALSE(value);
}

class ArraySlider : public ::testing::Test {
protected:
    testing::HeadlessGui gui;
    std::array<float, 3> gravity{0.0f, 0.0f, -9.81f};
    std::vector<std::string> labels;
    ImVec2 last_min;
    ImVec2 last_max;

    /// One frame of the slider; returns whether it wrote the array.
    bool draw(bool named, ImVec2 pointer = ImVec2(-1, -1), bool pressed = false) {
        bool written = false;
        gui.frame(
            [&] {
                FloatArraySlider<3> slider{named ? std::optional(FloatArraySlider<3>::default_name()) : std::nullopt,
                                           gravity};
                written = slider.show();
                // The last item is the slider of the third element, so these corners describe the
                // Z row.
                last_min = ImGui::GetItemRectMin();
                last_max = ImGui::GetItemRectMax();
            },
            pointer, pressed);
        return written;
    }
};

TEST_F(ArraySlider, DraggingZToTheLeftEndChangesOnlyZ) {
    EXPECT_FALSE(draw(true));
    const float y = (last_min.y + last_max.y) / 2;
    const float centre = (last_min.x + last_max.x) / 2;
    EXPECT_FALSE(draw(true, ImVec2(centre, y)));
    draw(true, ImVec2(centre, y), true);
    // The pointer goes 50 beyond the left edge with the button held. The slider keeps the drag and
    // stops at its lower bound, -20, while the first two elements stay 0.
    draw(true, ImVec2(last_min.x - 50, y), true);
    draw(true, ImVec2(last_min.x - 50, y), false);
    EXPECT_EQ(gravity, (std::array<float, 3>{0.0f, 0.0f, -20.0f}));
    // A frame without a change writes nothing back.
    gravity[0] = 3.0f;
    EXPECT_FALSE(draw(true));
    EXPECT_EQ(gravity[0], 3.0f);
}

TEST_F(ArraySlider, LabelsAreTheNamesOrNumbered) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named);
        const std::array<std::string, 3> expected =
            named ? FloatArraySlider<3>::default_name() : std::array<std::string, 3>{"element0", "element1", "element2"};
        draw(named);
        // Distance from one row to the next. Rows are found by counting up from the last one:
        // element 0 lies two rows above it, element 2 lies on it.
        const float row = last_max.y - last_min.y + ImGui::GetStyle().ItemSpacing.y;
        for (std::size_t i = 0; i < 3; ++i) {
            // The slider under the pointer is the one whose id the label makes.
            const ImVec2 at((last_min.x + last_max.x) / 2, (last_min.y + last_max.y) / 2 - float(2 - i) * row);
            // Brings the pointer to the row one frame ahead, so the frame that reads the ids finds
            // it settled there.
            draw(named, at);
            ImGuiID hovered = 0;
            ImGuiID labelled = 0;
            gui.frame(
                [&] {
                    FloatArraySlider<3> slider{named ? std::optional(FloatArraySlider<3>::default_name()) : std::nullopt,
                                               gravity};
                    slider.show();
                    hovered = ImGui::GetHoveredID();
                    // GetID hashes the label together with the window's current id stack, so it
                    // equals the hovered id only if the slider was submitted under this label at
                    // the same level.
                    labelled = ImGui::GetID(expected[i].c_str());
                },
                at);
            EXPECT_EQ(hovered, labelled) << expected[i];
        }
    }
}

}  // namespace
}  // namespace tarquen_editor
