/*
 * Draws ActuatorList in a GuiRig window and checks the control entries it fills, the labels it
 * prints and the messages it stops with. A Provider owns the model, world and entries, a Lender
 * hands out references to them, and ListRig joins both to the GUI. Pointer and key state set on
 * the rig takes effect in the frame drawn next, so the tests alternate between setting input and
 * drawing. The list refills its entries from the world in a drawn frame, and nothing here copies
 * an edit back, so edits do not add up over frames.
 */
#include "gui_rig.hpp"

#include <render_toolkit/ui/actuator.hpp>

#include <rararerud_actuator/low/data.hpp>
#include <rararerud_core/model/model.hpp>
#include <test_support/panic.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace render_toolkit::ui::actuator {
namespace {

using rararerud_actuator::apparent::ApparentActuator;
using rararerud_actuator::apparent::ApparentActuatorSet;
using rararerud_actuator::low::data::ActuatorData;
using testing::GuiRig;

ApparentActuator actuator(std::optional<std::string> name, std::optional<tarquen_scene_descriptor::physics::Range> range) {
    ApparentActuator out;
    out.actuator.name = std::move(name);
    out.actuator.ctrlrange = range;
    return out;
}

/// A model with the actuators "shoulder" (control range -1 to 1) and an
/// unnamed one without a range, and one world's controls.
struct Provider {
    rararerud_core::model::Model model = rararerud_core::model::Model::make_default();
    WorldParts world;
    ControlEntries entries;

    // Without controls the world gets no ActuatorData at all, which is the case that makes the
    // list stop. An empty vector would instead insert data with no values.
    explicit Provider(std::vector<ApparentActuator> actuators, std::optional<std::vector<float>> controls) {
        model.add_module(ApparentActuatorSet{std::move(actuators), {}});
        if (controls) world.insert(ActuatorData{*controls, {}, {}});
    }
};

/// The provider interface over a `Provider`.
struct Lender {
    // Not owned: the Provider has to outlive the Lender and stay at its address.
    Provider* provider;
    const ModelParts& model() { return provider->model.components(); }
    WorldParts& world() { return provider->world; }
    ControlEntries& controls() { return provider->entries; }
};

std::vector<ApparentActuator> shoulder_and_unnamed() {
    return {actuator("shoulder", tarquen_scene_descriptor::physics::Range{-1.0f, 1.0f}), actuator(std::nullopt, std::nullopt)};
}

struct ListRig {
    GuiRig gui;
    Provider provider{shoulder_and_unnamed(), std::vector<float>{0.25f, 3.0f}};
    // Points at this rig's own provider, so a copied rig would still lend the provider of the
    // first.
    Lender lender{&provider};

    void draw() { ActuatorList<Lender>{lender}.show(); }
    void frame() { gui.frame([this] { draw(); }); }
    /// Where the control field of row `row` is, on the row's height.
    ImVec2 field(int row) {
        // The 8 is the window's padding, followed by the full rows above and half a frame to reach
        // the middle. With a frame height of 20 and a spacing of 4, row 1 would lie at 8 + 24 + 10
        // = 42.
        const float y = 8.0f + (ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y) * static_cast<float>(row) +
                        0.5f * ImGui::GetFrameHeight();
        // The label's width decides where a field begins, so the x position is searched for by the
        // field's ID. That ID depends on the row number, matching the PushID around each row.
        const std::optional<ImVec2> at = gui.find_on_row([this] { draw(); }, GuiRig::id_in_row(row, "##control"), y);
        // A fatal ASSERT needs a function returning void, so this one records the failure and
        // returns the origin.
        EXPECT_TRUE(at) << "row " << row << " has its field";
        return at.value_or(ImVec2());
    }
    float control(std::size_t index) { return provider.world.get<ActuatorData>().ctrls.at(index); }
};

TEST(ActuatorList, RowsNameTheActuatorOrItsIndexAndEntriesMirrorTheControls) {
    ListRig rig;
    rig.gui.frame([&] {});
    std::string logged;
    rig.gui.frame([&] {
        ImGui::LogToClipboard();
        rig.draw();
        // LogFinish empties the log buffer, so the text is copied out before it.
        logged = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
    });
    EXPECT_NE(logged.find("shoulder:"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Control 1:"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("Control 0:"), std::string::npos) << "a named actuator keeps its name; " << logged;
    ASSERT_EQ(rig.provider.entries.size(), 2u);
    EXPECT_EQ(rig.provider.entries[0].value, 0.25f);
    EXPECT_EQ(rig.provider.entries[1].value, 3.0f);
    EXPECT_FALSE(rig.provider.entries[0].changed);
    EXPECT_FALSE(rig.provider.entries[1].changed);
}

TEST(ActuatorList, ARangedControlGetsAClampingSliderAndAnUnrangedOneAnUnboundedDragField) {
    ListRig rig;
    rig.frame();
    // Pressing at the slider's far right end sets its maximum; dragging
    // the drag field far right goes past any range.
    const ImVec2 slider = rig.field(0);
    rig.gui.pointer = slider;
    rig.gui.pressed = true;
    // The pointer moves before the first pressed frame, so the press itself lands 200 points right
    // of the spot found. The later moves go on while the slider is held.
    for (int i = 0; i < 3; ++i) {
        rig.gui.pointer.x += 200.0f;
        rig.frame();
    }
    // Still reported in the last frame: the entry is reset to the world's 0.25 before the slider
    // lifts it to 1 again.
    EXPECT_TRUE(rig.provider.entries[0].changed);
    EXPECT_FALSE(rig.provider.entries[1].changed);
    EXPECT_EQ(rig.provider.entries[0].value, 1.0f);
    // Releasing for one frame frees the slider, which would otherwise hold the mouse and keep the
    // other row from reacting.
    rig.gui.pressed = false;
    rig.frame();

    const ImVec2 drag = rig.field(1);
    rig.gui.pointer = drag;
    rig.gui.pressed = true;
    // A frame without movement lets the field take the press before the drag begins.
    rig.frame();
    for (int i = 0; i < 3; ++i) {
        rig.gui.pointer.x += 30.0f;
        rig.frame();
    }
    EXPECT_TRUE(rig.provider.entries[1].changed);
    // The last frame starts from the world's 3 again and adds its own 30 points at the default
    // speed of 1, so about 33 is reached, not the 93 of three summed moves.
    EXPECT_GT(rig.provider.entries[1].value, 20.0f) << "far past the other row's range";
    EXPECT_EQ(rig.control(1), 3.0f) << "the list writes nothing into the world itself";
}

TEST(ActuatorList, ATypedNonFiniteValueInADragFieldIsNoNumber) {
    // The field takes only the characters of a number in scientific
    // notation, so "nan" cannot be typed; an exponent too large for a float
    // reads as an infinity.
    for (const char* typed : {"1e39", "-1e39", "1e400"}) {
        SCOPED_TRACE(typed);
        ListRig rig;
        rig.frame();
        const ImVec2 drag = rig.field(1);
        // Ctrl+click turns the drag field into a text field.
        rig.gui.ctrl = true;
        rig.gui.click([&rig] { rig.draw(); }, drag);
        rig.gui.ctrl = false;
        // Ctrl is up before the text arrives, because Dear ImGui's text fields ignore characters
        // typed with Ctrl held.
        rig.frame();
        rig.gui.typed = typed;
        rig.frame();
        rig.gui.key = GuiRig::kEnter;
        rig.frame();
        // The field takes the infinity and reports a change; control_field then puts back the
        // value from before the edit and drops the report.
        EXPECT_EQ(rig.provider.entries[1].value, 3.0f);
        EXPECT_FALSE(rig.provider.entries[1].changed);
        rig.frame();
        EXPECT_TRUE(std::isfinite(rig.provider.entries[1].value));
    }
}

TEST(ActuatorList, MissingPartsStopWithTheirMessages) {
    GuiRig gui;
    Provider no_controls(shoulder_and_unnamed(), std::nullopt);
    Lender lender{&no_controls};
    std::string message;
    // The world is looked up inside the row loop but ahead of PushID, so the stop leaves no ID
    // pushed and the frame can still end.
    gui.frame([&] { message = test_support::panic_message([&] { ActuatorList<Lender>{lender}.show(); }); });
    EXPECT_EQ(message, "ActuatorData not found");

    // With an empty set the loop body never runs, so the missing controls are never looked up.
    Provider none({}, std::nullopt);
    Lender empty{&none};
    gui.frame([&] { message = test_support::panic_message([&] { ActuatorList<Lender>{empty}.show(); }); });
    EXPECT_EQ(message, "<no panic>") << "a model without actuators needs no controls";
    EXPECT_EQ(none.entries.size(), 0u);

    // Provider always adds an actuator set, even an empty one, so a model without any set needs
    // its own types. This world lacks controls too, and the message expected below shows that the
    // set is asked for first.
    struct Bare {
        rararerud_core::model::Model model = rararerud_core::model::Model::make_default();
        WorldParts world;
        ControlEntries entries;
    } bare;
    struct BareLender {
        Bare* bare;
        const ModelParts& model() { return bare->model.components(); }
        WorldParts& world() { return bare->world; }
        ControlEntries& controls() { return bare->entries; }
    } bare_lender{&bare};
    gui.frame([&] { message = test_support::panic_message([&] { ActuatorList<BareLender>{bare_lender}.show(); }); });
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the type's name open.
    EXPECT_EQ(message.rfind("Type not found: ", 0), 0u) << message;
}

}  // namespace
}  // namespace render_toolkit::ui::actuator
