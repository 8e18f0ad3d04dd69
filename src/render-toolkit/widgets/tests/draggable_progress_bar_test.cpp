/*
 * Drives DraggableProgressBar with simulated pointer and keyboard input, and tests its two pure
 * helpers, fill_fraction and parse_typed_value, directly. Rig holds the value and the bar's
 * parameters, builds a new bar from them in a frame, and keeps the result of show() in `changed`,
 * which the next frame overwrites. What the bar does is read from three places: the value it
 * writes through its reference, the vertices it paints, and the edit flag in the window's state
 * storage. Tests draw some frames before they point at the bar, since Dear ImGui decides what is
 * hovered from windows it already knows.
 */
#include "gui_rig.hpp"

#include <render_toolkit/ui/draggable_progress_bar.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace render_toolkit::ui::draggable_progress_bar {
namespace {

using testing::GuiRig;

constexpr float kInf = std::numeric_limits<float>::infinity();
// The rig window's padding puts the 100-point bar here; it is 20 tall.
constexpr float kLeft = 8.0f;
constexpr float kWidth = 100.0f;
// That is x = 8 + 50 = 58 and y = 8 + 10 = 18, the padding plus half the bar's size. The expected
// drag distances rely on the width of 100.
const ImVec2 kCentre(kLeft + 0.5f * kWidth, 18.0f);

struct Rig {
    GuiRig gui;
    float value = 0.0f;
    float min = 0.0f;
    float max = 1.0f;
    float speed = 1.0f;
    bool interactive = true;
    /// Rows above the bar, pushing it out of the window's view.
    float above = 0.0f;
    bool changed = false;

    void draw() {
        if (above > 0.0f) ImGui::Dummy(ImVec2(10.0f, above));
        // `value` is bound by reference, so drags, clamping and typed numbers land in the rig's
        // own field. The ID is made from "bar" so that editing() and field_text() can compute it
        // again outside the frame.
        DraggableProgressBar bar{.text = "bar", .width = kWidth, .value = value, .id = ImGui::GetID("bar"),
                                 .min = min, .max = max, .speed = speed, .interactive = interactive};
        changed = bar.show();
    }
    void frame() { gui.frame([this] { draw(); }); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }
    /// Presses at the bar's centre, moves `dx` points in two frames and
    /// releases; `changed` tells whether a moving frame reported a change.
    void drag(float dx, bool shift = false) {
        gui.shift = shift;
        gui.pointer = kCentre;
        gui.pressed = true;
        // The press gets a frame of its own because show() ignores movement in the frame in which
        // the bar becomes active.
        frame();
        bool any = false;
        for (int i = 1; i <= 2; ++i) {
            gui.pointer = ImVec2(kCentre.x + dx * static_cast<float>(i) / 2.0f, kCentre.y);
            frame();
            // Collected over both moves, because the release frame below resets `changed`.
            any |= changed;
        }
        gui.pressed = false;
        frame();
        gui.shift = false;
        changed = any;
    }
    /// Double-clicks the bar; true when the second press reported a change.
    bool double_click() {
        // The first full click only prepares; the press after it is the one that counts as a
        // double click and opens the editor.
        gui.click([this] { draw(); }, kCentre);
        gui.pressed = true;
        frame();
        // Saved before the release frame, which already draws the text field and overwrites
        // `changed`.
        const bool reported = changed;
        gui.pressed = false;
        frame();
        return reported;
    }
    bool editing() {
        ImGuiWindow* window = ImGui::FindWindowByName(GuiRig::kWindow);
        // Rebuilds the key as show() does, by hashing "edit" with the bar's ID as seed. If either
        // side changes its string, this reads false for good.
        return window->StateStorage.GetBool(ImHashStr("edit", 0, window->GetID("bar")));
    }
    /// The field's text as it was when it took the focus; none while no field is active.
    std::optional<std::string> field_text() {
        ImGuiWindow* window = ImGui::FindWindowByName(GuiRig::kWindow);
        const ImGuiID edit_key = ImHashStr("edit", 0, window->GetID("bar"));
        // show_editor overrides the ID stack with the edit key, so the field's ID is "text" hashed
        // with that key as seed.
        const ImGuiInputTextState* state = ImGui::GetInputTextState(ImHashStr("text", 0, edit_key));
        if (state == nullptr) return std::nullopt;
        return std::string(state->InitialTextA.Data);
    }
    /// The right edge of what the last frame painted in `color`; none when nothing.
    static std::optional<float> painted_right(ImU32 color) {
        // Stays empty until a vertex of exactly this colour turns up, which keeps "nothing
        // painted" apart from a fill ending at 0.
        std::optional<float> right;
        for (const ImDrawVert& vertex : GuiRig::painted().VtxBuffer)
            if (vertex.col == color) right = std::max(right.value_or(-1e9f), vertex.pos.x);
        return right;
    }
};

// A function and not a constant, since the colour comes from the style of the current GUI context.
ImU32 selection() { return ImGui::GetColorU32(ImGuiCol_Header); }

struct DragCase {
    const char* name;
    float min, max, start, speed;
    bool shift;
    float dx, expected;
};

TEST(DraggableProgressBar, ADragMovesTheValueByTheRangeOrByTheUnboundedRuleTimesSpeed) {
    // With finite bounds a step is dx / 100 * (max - min) * speed: 10 points over [-2, 2] at speed
    // 0.5 give 0.1 * 4 * 0.5 = 0.2. With an infinite bound it is 0.01 a point once the value is
    // beyond 1 in size, so 10 points at speed 2 turn 5 into 5.2, and otherwise 2 * dx / 100. The
    // rule is picked anew in each moving frame, and these rows stay on one side of 1 throughout.
    const DragCase cases[] = {
        {"finite range: the bar's width spans the range", 0.0f, 1.0f, 0.2f, 1.0f, false, 10.0f, 0.3f},
        {"finite range with speed", -2.0f, 2.0f, 0.0f, 0.5f, false, 10.0f, 0.2f},
        {"Shift is ten times finer", 0.0f, 1.0f, 0.2f, 1.0f, true, 10.0f, 0.21f},
        {"infinite bound beyond one: 0.01 a point times speed", -kInf, kInf, 5.0f, 2.0f, false, 10.0f, 5.2f},
        {"infinite bound within one: the width spans [-1, 1]", -kInf, kInf, 0.0f, 1.0f, false, 10.0f, 0.2f},
        {"one infinite bound, leftwards", 0.0f, kInf, 3.0f, 1.0f, false, -20.0f, 2.8f},
        {"Shift on an infinite bound", -kInf, 0.0f, -5.0f, 1.0f, true, 10.0f, -4.99f},
        {"stops at the upper bound", 0.0f, 1.0f, 0.95f, 1.0f, false, 20.0f, 1.0f},
        {"equal bounds hold the value", 2.0f, 2.0f, 2.0f, 1.0f, false, 30.0f, 2.0f},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.min = c.min;
        rig.max = c.max;
        rig.value = c.start;
        rig.speed = c.speed;
        rig.frames(2);
        rig.drag(c.dx, c.shift);
        // The distance is covered in two halves, so rounding may differ slightly from a single
        // step.
        EXPECT_NEAR(rig.value, c.expected, 1e-5f);
        // Holds for the equal bounds too: the step is 0 there, yet a moving drag still reports a
        // change.
        EXPECT_TRUE(rig.changed);
    }
}

struct FillCase {
    float min, max, value, fraction;
};

TEST(DraggableProgressBar, TheFillCoversTheValuesFractionOfTheBar) {
    // An infinite bound, even just one, switches to (value + 1) / 2, so -0.5 in [0, inf] fills
    // 0.25. Finite bounds use the range: 2 in [-1, 3] gives 3 / 4 = 0.75. Equal bounds would
    // divide by zero and fill nothing instead.
    const FillCase cases[] = {
        {-kInf, kInf, 0.0f, 0.5f}, {-kInf, kInf, 5.0f, 1.0f}, {0.0f, kInf, -0.5f, 0.25f}, {-kInf, kInf, -3.0f, 0.0f},
        {0.0f, 4.0f, 1.0f, 0.25f}, {-1.0f, 3.0f, 2.0f, 0.75f}, {2.0f, 2.0f, 2.0f, 0.0f},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " in [" << c.min << ", " << c.max << "]");
        EXPECT_FLOAT_EQ(fill_fraction(c.value, c.min, c.max), c.fraction);
        Rig rig;
        rig.min = c.min;
        rig.max = c.max;
        rig.value = c.value;
        rig.frames(2);
        const std::optional<float> right = Rig::painted_right(selection());
        // paint() skips the fill rectangle at fraction 0, so no vertex has the colour at all.
        if (c.fraction == 0.0f) {
            EXPECT_FALSE(right);
        } else {
            ASSERT_TRUE(right);
            // A fraction of 0.25 ends at 8 + 25 = 33.
            EXPECT_NEAR(*right, kLeft + c.fraction * kWidth, 0.5f);
        }
    }
}

TEST(DraggableProgressBar, AValueOutsideFiniteBoundsIsWrittenBackClampedWithoutAChange) {
    Rig rig;
    rig.value = 5.0f;
    rig.frame();
    // show() clamps to [0, 1] before it looks at input, and that correction is not reported as a
    // change.
    EXPECT_EQ(rig.value, 1.0f);
    EXPECT_FALSE(rig.changed);
    rig.value = -5.0f;
    rig.min = -kInf;
    rig.frame();
    EXPECT_EQ(rig.value, -5.0f) << "an infinite bound clamps nothing";
}

TEST(DraggableProgressBar, AnInertBarFillsGreyIgnoresDragsAndDoubleClicksAndShowsNoTooltip) {
    Rig rig;
    rig.value = 0.5f;
    rig.interactive = false;
    rig.frames(2);
    EXPECT_TRUE(GuiRig::painted_in(kInertFill));
    EXPECT_FALSE(GuiRig::painted_in(selection()));
    // The pointer rests on the bar here, so the missing tooltip is due to the bar being inert and
    // not to a missed hover.
    rig.gui.pointer = kCentre;
    rig.frames(2);
    EXPECT_FALSE(GuiRig::tooltip_shown());
    rig.drag(30.0f);
    EXPECT_EQ(rig.value, 0.5f);
    EXPECT_FALSE(rig.changed);
    EXPECT_FALSE(rig.double_click());
    EXPECT_FALSE(rig.editing());

    // The same rig made interactive shows tooltip and selection colour, which proves that the
    // pointer did reach the bar.
    rig.interactive = true;
    rig.gui.pointer = kCentre;
    rig.frames(2);
    EXPECT_TRUE(GuiRig::tooltip_shown());
    EXPECT_TRUE(GuiRig::painted_in(selection()));
}

TEST(DraggableProgressBar, ABarScrolledOutOfViewNeitherPaintsNorClampsNorReacts) {
    Rig rig;
    rig.above = 1000.0f;
    rig.value = 5.0f;
    rig.frames(2);
    // show() returns before its clamp when the bar is out of view, so 5 survives although the
    // range is [0, 1].
    EXPECT_EQ(rig.value, 5.0f);
    EXPECT_FALSE(GuiRig::painted_in(selection()));
    rig.drag(30.0f);
    EXPECT_EQ(rig.value, 5.0f);
    EXPECT_FALSE(rig.changed);
}

// The ways to leave the text field; Enter is the one that can store a value.
enum class Exit { Enter, Escape, ClickAway };

struct EditCase {
    const char* typed;
    float min, max;
    Exit exit;
    /// None: the value stays.
    std::optional<float> expected;
};

TEST(DraggableProgressBar, ADoubleClickOpensAFieldWhoseTextIsTakenOnlyOnEnterAndOnlyWhenAFiniteNumber) {
    // Typed numbers are clamped only between two finite bounds: "7" in [0, 1] becomes 1, while
    // "+1.5" below 10 with no lower bound is taken as typed. Text that is no finite number leaves
    // the value alone whatever the bounds.
    const EditCase cases[] = {
        {"0.25", 0.0f, 1.0f, Exit::Enter, 0.25f},
        {"7", 0.0f, 1.0f, Exit::Enter, 1.0f},
        {"-7", -kInf, kInf, Exit::Enter, -7.0f},
        {"+1.5", -kInf, 10.0f, Exit::Enter, 1.5f},
        {"abc", 0.0f, 1.0f, Exit::Enter, std::nullopt},
        {"1.5x", -kInf, kInf, Exit::Enter, std::nullopt},
        {" ", 0.0f, 1.0f, Exit::Enter, std::nullopt},
        {"nan", 0.0f, 1.0f, Exit::Enter, std::nullopt},
        {"inf", 0.0f, 1.0f, Exit::Enter, std::nullopt},
        {"-inf", 0.0f, 1.0f, Exit::Enter, std::nullopt},
        {"nan", -kInf, kInf, Exit::Enter, std::nullopt},
        {"inf", -kInf, kInf, Exit::Enter, std::nullopt},
        {"-inf", -kInf, kInf, Exit::Enter, std::nullopt},
        {"0.25", 0.0f, 1.0f, Exit::Escape, std::nullopt},
        {"0.25", 0.0f, 1.0f, Exit::ClickAway, std::nullopt},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.typed << "\" in [" << c.min << ", " << c.max << "], exit "
                                        << static_cast<int>(c.exit));
        Rig rig;
        rig.min = c.min;
        rig.max = c.max;
        rig.value = 0.5f;
        rig.frames(2);
        EXPECT_TRUE(rig.double_click()) << "the double click reports a change";
        EXPECT_TRUE(rig.editing());
        // A focus request takes effect in a later frame, so the field needs these frames before it
        // can receive text.
        rig.frames(2);
        // Editing starts from the value with three decimals, so 0.5 is offered as "0.500".
        EXPECT_EQ(rig.field_text(), std::optional<std::string>("0.500"));
        // The field selects its whole text on focus, so the typed characters replace "0.500" and
        // are not added to it.
        rig.gui.typed = c.typed;
        rig.frame();
        EXPECT_TRUE(rig.editing());
        EXPECT_EQ(rig.value, 0.5f) << "nothing is taken before the field closes";
        switch (c.exit) {
        case Exit::Enter: rig.gui.key = GuiRig::kEnter; rig.frame(); break;
        case Exit::Escape: rig.gui.key = GuiRig::kEscape; rig.frame(); break;
        // The spot lies outside the bar's 100 by 20 points, so the press counts as clicking away.
        case Exit::ClickAway: rig.gui.click([&rig] { rig.draw(); }, ImVec2(300.0f, 200.0f)); break;
        }
        // Enter on text that does not parse reports no change, though it closes the field like the
        // other exits.
        EXPECT_EQ(rig.changed, c.expected.has_value() && c.exit == Exit::Enter);
        EXPECT_FALSE(rig.editing());
        EXPECT_EQ(rig.value, c.expected.value_or(0.5f));
        rig.drag(10.0f);
        EXPECT_TRUE(rig.changed) << "the bar is back and drags";
    }
}

TEST(DraggableProgressBar, TypedTextParsesOnlyAsAFiniteDecimalNumber) {
    // One plus sign is stripped before parsing, so "+4" works, while "+-1" and "++1" are refused
    // for the second sign. The whole text must be used up, which rules out "1 " with its trailing
    // space. "1e39" is refused because it exceeds the largest float, about 3.4e38.
    const std::pair<const char*, std::optional<float>> cases[] = {
        {"1.5", 1.5f}, {"-2e3", -2000.0f}, {"+4", 4.0f}, {"0", 0.0f}, {".5", 0.5f},
        {"abc", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"+-1", std::nullopt}, {"++1", std::nullopt},
        {"1 ", std::nullopt}, {"nan", std::nullopt}, {"NaN", std::nullopt}, {"inf", std::nullopt},
        {"-inf", std::nullopt}, {"+infinity", std::nullopt}, {"1e39", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_typed_value(text), expected) << '"' << text << '"';
}

}  // namespace
}  // namespace render_toolkit::ui::draggable_progress_bar
