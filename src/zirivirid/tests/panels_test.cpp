// The joint, DOF, actuator, sensor and contact panels drawn in a GUI of the
// test's own, over the panel world's simulation; values are read back from
// the model and the worlds.

#include "gui_frame.hpp"
#include "test_support/simulator/panel_scene.hpp"

#include <zirivirid/event.hpp>
#include <zirivirid/ui/actuator.hpp>
#include <zirivirid/ui/contacts.hpp>
#include <zirivirid/ui/dof.hpp>
#include <zirivirid/ui/joint.hpp>
#include <zirivirid/ui/sensors.hpp>

#include <rararerud_actuator/low/data.hpp>
#include <rararerud_collision/low/data.hpp>
#include <rararerud_collision/low/model.hpp>
#include <rararerud_collision/low/report.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/event.hpp>
#include <tarquen_editor/add_panel.hpp>
#include <vorrik_log/testing/log_capture.hpp>
#include <tarquen_editor/editor.hpp>
#include <tarquen_editor/view/registry.hpp>

#include <imgui.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zirivirid::ui {
namespace {

namespace rp = render_platform::app;
namespace view = tarquen_editor::view;
using rararerud_collision::low::report::ContactReport;
using rararerud_core::data::kinematics::DofKinematics;

// Shared by drawing() and the gui.find() calls; both have to use the same window name for an
// item's ID to be found.
constexpr const char* kWindow = "panel";

/// Every match of `pattern` in `text`, in order.
std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
    // The iterator keeps a pointer to the regex, so the regex is a named local that outlives the
    // loop rather than a temporary.
    std::vector<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) out.push_back(it->str());
    return out;
}

// Holds an app with a simulation and an editor, and a GUI to draw panels in. Tests change the
// model, the world state or the editor directly through the accessors, draw a panel, and compare
// its text or the state it wrote.
class PanelTest : public ::testing::Test {
protected:
    // Starts playing but paused, a state in which the joint bars accept edits. The joint message
    // is registered here, so a test that wants it absent removes it afterwards.
    explicit PanelTest(std::size_t worlds = 1) {
        app.world().insert_resource(testing::panel_simulation(worlds));
        app.world().insert_resource(tarquen_editor::Editor{.play_state = tarquen_editor::PlayState::Playing, .paused = true});
        app.add_event<event::JointValuesChanged>();
    }

    /// Draws `panel` in a window of its own at the origin.
    template <class Panel>
    auto drawing() {
        // The returned callable captures the fixture and builds a new Panel for each frame, so
        // nothing kept in the panel object survives from one frame to the next. What has to last,
        // such as a drag in progress, must live in ImGui or in the world.
        return [this] {
            // The fixed position and size let tests work out screen points from the layout, as the
            // actuator test does for its row.
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(600, 500));
            ImGui::Begin(kWindow, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            view::ViewContext context{view::ViewIdentity(Panel::kIdentity), view::ViewId(1), entity, entity, app.world(), false};
            Panel{}.draw(context);
            ImGui::End();
        };
    }
    template <class Panel>
    std::string text() {
        return gui.run(drawing<Panel>());
    }

    rararerud::rararerud::RarareRud& sim() { return *app.world().resource_mut<rararerud::rararerud::RarareRud>(); }
    // The index is checked: at() throws for a world the simulation was not built with.
    rararerud_core::data::InstanceState& state(std::size_t world) { return sim().instances.items.at(world).state; }
    std::vector<float>& dof_pos() { return state(0).components.get_mut<DofKinematics>().pos; }
    // Counts from position 0 and not from a reader's own cursor, so a test that wants the messages
    // of one action clears the events first.
    std::size_t joint_messages() { return app.world().resource<rp::Events<event::JointValuesChanged>>().unread(0); }
    tarquen_editor::Editor& editor() { return *app.world().resource_mut<tarquen_editor::Editor>(); }

    zirivirid::testing::GuiFrame gui;
    rp::App app;
    // Spawned from app in its initializer, so it has to stay declared after app.
    rp::Entity entity = app.world().spawn();
};

TEST_F(PanelTest, JointRowsNameOneCoordinateJointsAndShowPositionAndLimit) {
    dof_pos().at(0) = 0.5f;
    const std::string shown = text<joint::Joint>();
    // The pattern takes each run of letters, digits and spaces that ends in a colon, so an
    // additional row would add an entry and fail the comparison. The second joint is listed by its
    // index, as "Joint 1".
    EXPECT_EQ(matches(shown, "[A-Za-z0-9 ]+:"), (std::vector<std::string>{"hip:", "Joint 1:"})) << shown;
    EXPECT_NE(shown.find("0.500 [-1.57~1.57]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("0.000 [-inf~inf]"), std::string::npos) << "the slide is unlimited; " << shown;
}

TEST_F(PanelTest, JointBarsAreInertWhileRunningAndWriteWorldZeroWhenPausedOrStopped) {
    const auto draw = drawing<joint::Joint>();
    // One run comes before the search so that the window and its rows have already been laid out
    // when the bar is looked up.
    gui.run(draw);
    const std::optional<ImVec2> hip = gui.find(draw, kWindow, "joint_drag_0");
    ASSERT_TRUE(hip) << "the bar has the row's identity";
    // Releases the button long enough, presses on the bar, moves 15 points twice and lets go where
    // the pointer already is, so the release adds no movement. The total travel is 30 points.
    const auto drag = [&] {
        // Half a second apart, so two drags make no double click.
        for (int i = 0; i < 30; ++i) gui.step(draw, *hip, false);
        gui.step(draw, *hip, true);
        gui.step(draw, ImVec2(hip->x + 15, hip->y), true);

        gui.step(draw, ImVec2(hip->x + 30, hip->y), true);
        gui.step(draw, ImVec2(hip->x + 30, hip->y), false);
    };
    // One editor state and whether a drag may then change the joint.
    struct Case {
        tarquen_editor::PlayState state;
        bool paused;
        bool editable;
    };
    // Only playing without a pause locks the bars. Under PlayState::Editor they stay editable
    // although paused is false.
    for (const Case& c : {Case{tarquen_editor::PlayState::Playing, false, false}, Case{tarquen_editor::PlayState::Playing, true, true},
                          Case{tarquen_editor::PlayState::Editor, false, true}}) {
        SCOPED_TRACE(::testing::Message() << "paused " << c.paused << ", state " << static_cast<int>(c.state));
        editor().play_state = c.state;
        editor().paused = c.paused;
        // Position and messages are reset for each case; otherwise the result of an earlier drag
        // would carry over into the next check.
        dof_pos().at(0) = 0.0f;
        app.world().resource_mut<rp::Events<event::JointValuesChanged>>()->clear();
        drag();
        // 30 / 150 is a fifth of the bar, and a fifth of 3.1416 is about 0.628.
        if (c.editable) {
            // 30 points of a 150-point bar over a range of pi.
            EXPECT_NEAR(dof_pos().at(0), 30.0f / 150.0f * 3.1416f, 1e-3f);
            // The drag moves the bar in more than one frame, so only a lower bound is asked for
            // here; the next test counts messages frame by frame.
            EXPECT_GE(joint_messages(), 1u);
        } else {
            // Exact equality is right here: a locked bar must not write the position at all.
            EXPECT_EQ(dof_pos().at(0), 0.0f);
            EXPECT_EQ(joint_messages(), 0u);
        }
    }
}

TEST_F(PanelTest, EachFrameThatMovedABarSendsOneJointMessage) {
    const auto draw = drawing<joint::Joint>();
    gui.run(draw);
    const std::optional<ImVec2> slide = gui.find(draw, kWindow, "joint_drag_1");
    ASSERT_TRUE(slide);
    auto& events = app.world().resource_mut<rp::Events<event::JointValuesChanged>>().write();
    // Clears the events, draws a single frame and returns the count, so the result belongs to that
    // frame alone.
    const auto frame_messages = [&](const ImVec2& at, bool pressed) {
        events.clear();
        gui.step(draw, at, pressed);
        return joint_messages();
    };
    EXPECT_EQ(frame_messages(*slide, true), 0u) << "a press moves nothing";
    // The slide's coordinate follows the hip's.
    const std::size_t slide_address = 1;
    // Offsets are measured from the starting point: 10, 20 and 30 points, which makes every frame
    // a move of 10 points and due exactly one message.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(frame_messages(ImVec2(slide->x + 10.0f * static_cast<float>(i), slide->y), true), 1u) << "frame " << i;
    }
    // The button is still held, but the pointer has not moved since the last frame, so holding a
    // bar is not enough to send a message.
    EXPECT_EQ(frame_messages(ImVec2(slide->x + 30.0f, slide->y), true), 0u) << "a still frame";
    EXPECT_EQ(frame_messages(ImVec2(slide->x + 30.0f, slide->y), false), 0u);
    // An unlimited joint at 0 moves by 2 / width a point until past 1.
    EXPECT_NEAR(dof_pos().at(slide_address), 2.0f * 30.0f / 150.0f, 1e-5f);
    EXPECT_EQ(dof_pos().at(0), 0.0f) << "the hip did not move";
}

TEST_F(PanelTest, AnEditWithoutTheJointMessageRegisteredIsLoggedAndKept) {
    // The capture has to exist before the edit, and it is tied to the joint panel's log target.
    vorrik_log::testing::LogCapture log("zirivirid::ui::joint");
    // The fixture's constructor registered the message; taking the resource away leaves the panel
    // with nowhere to send it.
    app.world().remove_resource<rp::Events<event::JointValuesChanged>>();
    const auto draw = drawing<joint::Joint>();
    gui.run(draw);
    const std::optional<ImVec2> slide = gui.find(draw, kWindow, "joint_drag_1");
    ASSERT_TRUE(slide);
    gui.step(draw, *slide, true);
    // This is the only frame that moves the bar, which is why exactly one log message is expected
    // below.
    gui.step(draw, ImVec2(slide->x + 15.0f, slide->y), true);
    gui.step(draw, ImVec2(slide->x + 15.0f, slide->y), false);
    // The position has changed even though nobody could be told about it.
    EXPECT_GT(dof_pos().at(1), 0.0f);
    ASSERT_TRUE(log.installed());
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("JointValuesChanged"), std::string::npos) << log.messages()[0];
}

TEST_F(PanelTest, DofShowsPositionsAndVelocitiesWithTwoDecimals) {
    dof_pos().at(0) = 1.5708f;
    const std::string shown = text<dof::DofInspector>();
    const std::size_t pos = shown.find("pos:");
    const std::size_t vel = shown.find("vel:");
    ASSERT_NE(pos, std::string::npos);
    ASSERT_NE(vel, std::string::npos);
    const auto& dofs = state(0).components.get<DofKinematics>();
    // The text from "pos:" up to "vel:" holds the positions and the rest the velocities, which
    // relies on the positions being drawn first.
    const std::string positions = shown.substr(pos, vel - pos);
    const std::string velocities = shown.substr(vel);
    // The word boundary after two digits rejects a longer fraction: in "1.570" a digit follows the
    // 7, so nothing matches. Matching the vector's size therefore checks both the number of values
    // and their precision.
    EXPECT_EQ(matches(positions, "-?[0-9]+\\.[0-9]{2}\\b").size(), dofs.pos.size()) << positions;
    EXPECT_EQ(matches(velocities, "-?[0-9]+\\.[0-9]{2}\\b").size(), dofs.vel.size()) << velocities;
    // The match has to begin at the first '1' in the text, so the hip's 1.5708, shown as 1.57,
    // comes before any other value containing that digit.
    EXPECT_EQ(positions.find("1.57, 0.00, "), positions.find('1')) << positions;
}

// The same fixture over two worlds, for panels that list rows for each world.
class TwoWorldPanelTest : public PanelTest {
protected:
    TwoWorldPanelTest() : PanelTest(2) {}
    // Returns a reference into the world's state, so assigning to it changes what the panel draws
    // and reading it shows what the panel wrote.
    std::vector<float>& controls(std::size_t world) {
        return state(world).components.get_mut<rararerud_actuator::low::data::ActuatorData>().ctrls;
    }
};

TEST_F(TwoWorldPanelTest, EachWorldHasItsRowsAndAnEditWritesOnlyThatWorldsControl) {
    // Every control has a different value, so a write to the wrong world or the wrong row would
    // show up in the comparisons at the end.
    controls(0) = {0.5f, 2.0f};
    controls(1) = {-0.5f, 3.0f};
    const std::string shown = text<actuator::Actuator>();
    // Rows run world by world, and the control without a name falls back to its index within its
    // world, so "Control 1" appears twice.
    EXPECT_EQ(matches(shown, "(shoulder|Control [0-9]+):"),
              (std::vector<std::string>{"shoulder:", "Control 1:", "shoulder:", "Control 1:"}))
        << shown;
    const auto draw = drawing<actuator::Actuator>();
    // World 1's second row is the panel's fourth: its field is the one item on that line.
    const float y = 8.0f + 3.0f * (ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.y) + 0.5f * ImGui::GetFrameHeight();
    std::optional<ImVec2> at;
    // Sweeps the pointer along the row in steps of 4 points until ImGui reports a hovered item.
    // The button stays up, so the sweep itself edits nothing.
    for (float x = 0; x < 600 && !at; x += 4) {
        gui.step(draw, ImVec2(x, y), false);
        if (ImGui::GetCurrentContext()->HoveredId != 0) at = ImVec2(x, y);
    }
    ASSERT_TRUE(at);
    // Another world's value written meanwhile survives: only the edited control is written.
    controls(1)[0] = 0.75f;
    gui.step(draw, *at, true);
    // Three moves of 20 points make 60 in total; the release happens at the last point and adds
    // none.
    for (int i = 1; i <= 3; ++i) gui.step(draw, ImVec2(at->x + 20.0f * static_cast<float>(i), at->y), true);
    gui.step(draw, ImVec2(at->x + 60.0f, at->y), false);
    // A loose bound: the value must rise by more than 10 from 3, without tying the test to the
    // field's exact drag speed.
    EXPECT_GT(controls(1)[1], 3.0f + 10.0f);
    EXPECT_EQ(controls(1)[0], 0.75f);
    EXPECT_EQ(controls(0), (std::vector<float>{0.5f, 2.0f}));
}

TEST_F(PanelTest, SensorsShowTheirValuesWithSixDecimalsUnderTheirNames) {
    // The values are read after one simulation step, so the panel shows what that step produced.
    sim().step();
    const std::string shown = text<sensors::Sensors>();
    // The newline in the expected text places the values on the line after the name. A sensor
    // without a name appears as "Unnamed".
    EXPECT_NE(shown.find("imu\n0.000000 9.810000 0.000000"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Unnamed\n1.000000 2.000000 3.000000"), std::string::npos) << shown;
}

TEST_F(PanelTest, ContactsAreDisabledUntilAStepRanWithTheSwitchOnThenEachReportedForceIsListed) {
    // A reference into the model taken before the first draw, so the check after the draw sees the
    // flag the panel itself changed.
    const auto& contact_model = sim().model()->components().get<rararerud_collision::low::model::ContactModel>();
    EXPECT_FALSE(contact_model.report_contact_forces);
    // This draw has two effects: it shows the disabled notice and turns the report on, so forces
    // can appear only after later steps.
    EXPECT_NE(text<contacts::ContactsInspector>().find("Contact force computation is disabled"), std::string::npos);
    EXPECT_TRUE(contact_model.report_contact_forces) << "drawing the panel switched the report on";
    // A few steps settle each box onto its four corners.
    for (int i = 0; i < 10; ++i) sim().step();
    // The count is copied now because the contact list is resized further down.
    const std::size_t contacts = state(0).components.get<rararerud_collision::low::data::ContactData>().set.contacts.size();
    EXPECT_EQ(contacts, 12u) << "four corners of each of three boxes";
    std::string shown = text<contacts::ContactsInspector>();
    EXPECT_EQ(matches(shown, "force:\\(-?[0-9]+\\.[0-9]{3},-?[0-9]+\\.[0-9]{3},-?[0-9]+\\.[0-9]{3}\\)").size(), contacts) << shown;

    auto& forces = state(0).components.get_mut<ContactReport>().forces->forces;
    // Leaves 5 forces for 12 contacts, so the panel must not index the forces by the number of
    // contacts.
    forces.resize(5);
    forces[2] = Eigen::Vector3f(0.0f, 0.0f, 9.81f);
    shown = text<contacts::ContactsInspector>();
    EXPECT_EQ(matches(shown, "force:\\([^)]*\\)").size(), 5u) << "only the forces present; " << shown;
    EXPECT_NE(shown.find("force:(0.000,0.000,9.810)"), std::string::npos) << shown;

    // Forty rows are taller than the area, which then scrolls.
    state(0).components.get_mut<rararerud_collision::low::data::ContactData>().set.contacts.resize(40);
    // Contacts and forces grow together to 40. Only the number of rows is checked afterwards, so
    // the contents of the added forces do not matter.
    forces.resize(40);
    shown = text<contacts::ContactsInspector>();
    EXPECT_EQ(matches(shown, "force:\\([^)]*\\)").size(), 40u);
    const ImGuiWindow* area = nullptr;
    // ImGui builds a child window's name from its parent's name and an ID, so the area is found by
    // a part of its name among all windows.
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::string_view(window->Name).find("contact_forces") != std::string_view::npos) area = window;
    ASSERT_NE(area, nullptr);
    // The height stays at 300 while the rows need more; the positive scroll range is that surplus.
    EXPECT_EQ(area->Size.y, 300.0f);
    EXPECT_GT(area->ScrollMax.y, 0.0f);
}

// Uses an app of its own instead of the fixture, so the registry holds nothing but the five
// entries registered here.
TEST(PanelRegistration, EachPanelAddsOneSingleInstanceAddPanelEntryUnderItsIdentity) {
    rp::App app;
    tarquen_editor::view::register_view<joint::Joint>(app);
    tarquen_editor::view::register_view<dof::DofInspector>(app);
    tarquen_editor::view::register_view<actuator::Actuator>(app);
    tarquen_editor::view::register_view<sensors::Sensors>(app);
    tarquen_editor::view::register_view<contacts::ContactsInspector>(app);
    // Label and identity pairs in the order of the registrations above, since the entries are
    // compared by index.
    const std::vector<std::pair<std::string, std::string>> expected{{"Joint", "vorrik::joint"},
                                                                    {"Dof", "vorrik::dof"},
                                                                    {"Actuator", "vorrik::actuator"},
                                                                    {"Sensors", "vorrik::sensors"},
                                                                    {"Contacts", "vorrik::contacts"}};
    const auto& items = app.world().resource<tarquen_editor::add_panel::AddPanelRegistry>().items;
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].label, expected[i].first);
        EXPECT_EQ(items[i].identity.text(), expected[i].second);
        EXPECT_FALSE(items[i].allow_multiple) << items[i].label;
        // The identity must also be known to the view registry, not just offered in the list of
        // panels.
        EXPECT_TRUE(app.world().resource<tarquen_editor::view::ViewRegistry>().contains(expected[i].second));
    }
}

}  // namespace
}  // namespace zirivirid::ui
