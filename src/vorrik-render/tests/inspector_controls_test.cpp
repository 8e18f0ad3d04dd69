/*
 * Follows inspector controls from the client's UiOperator to the render world and checks how the
 * gizmo view registers and draws. Adding a control takes the next id, records a toggle's default
 * in the input state and queues a GuiCommand; applying that command puts the control in the scenes
 * view's list. The plugin tests repeat a registration or leave out a resource, and expect a log
 * message instead of an exception or a duplicate entry.
 */
#include <vorrik_render/client_slots.hpp>
#include <vorrik_render/gui/gui_command.hpp>
#include <vorrik_render/gui/render_gui_plugin.hpp>

#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/view/registry.hpp>

#include <render_platform/app/app.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>

namespace vorrik_render::gui {
namespace {

namespace inspector = tarquen_editor::inspector;
using framework::state::ClientStateRegistry;

// Registers the three states the operator tests rely on: the input state for toggle values, the id
// counter and the command queue. The registry is new, so no earlier registration can clash and the
// results are dropped.
ClientStateRegistry client() {
    ClientStateRegistry states;
    (void)states.register_state(input::Input{});
    (void)states.register_state(CtrlIdState{});
    (void)states.register_state(command::CommandQueue{});
    return states;
}

// Each add goes through a new UiOperator, so the count must live in the registry and not in the
// operator. The button takes id 1 but gets no toggle entry, which leaves toggles 0 and 2; the
// shared label "same" does not merge them.
TEST(UiOperator, IdsCountFromZeroWhateverTheKindAndTogglesStartAtTheirDefault) {
    ClientStateRegistry states = client();
    EXPECT_EQ(UiOperator(states).add(inspector::Toggle{"same", true}), 0u);
    EXPECT_EQ(UiOperator(states).add(inspector::Button{"go"}), 1u);
    EXPECT_EQ(UiOperator(states).add(inspector::Toggle{"same", false}), 2u);
    const auto& toggles = states.expect_mut<input::Input>().inspector_state.toggles;
    EXPECT_EQ(toggles.size(), 2u);
    EXPECT_TRUE(toggles.at(0));
    EXPECT_FALSE(toggles.at(2));
    const auto& queued = states.expect_mut<command::CommandQueue>().commands;
    ASSERT_EQ(queued.size(), 3u);
    for (std::uint64_t i = 0; i < 3; ++i) EXPECT_EQ(dynamic_cast<GuiCommand&>(*queued[i]).id, i);
}

TEST(GuiCommandApply, ControlsJoinTheScenesViewInIdOrderAndAReusedIdKeepsItsPlace) {
    render_platform::app::World world;
    world.insert_resource(inspector::InspectorControls{});
    GuiCommand(inspector::Button{"a"}, 0).apply(world);
    GuiCommand(inspector::Toggle{"b", true}, 1).apply(world);
    // Id 0 is used again: "c" replaces "a" at the front instead of joining the end, so the list
    // reads c, b.
    GuiCommand(inspector::Button{"c"}, 0).apply(world);
    const auto& lists = world.resource<inspector::InspectorControls>().controls;
    ASSERT_EQ(lists.size(), 1u);
    const auto& controls = lists.find(std::string("vorrik::scenes"))->second.controls();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].id, 0u);
    EXPECT_EQ(std::get<inspector::Button>(controls[0].kind).label, "c");
    EXPECT_EQ(controls[1].id, 1u);
    EXPECT_TRUE(std::get<inspector::Toggle>(controls[1].kind).default_value);
}

TEST(GuiCommandApply, WithoutInspectorControlsTheControlIsDropped) {
    render_platform::app::World world;
    GuiCommand(inspector::Button{"a"}, 0).apply(world);
    // Applying the command must not create the missing resource as a side effect.
    EXPECT_FALSE(world.contains_resource<inspector::InspectorControls>());
}

// Counts entries that match in both identity and label, so a double registration would show as 2.
std::size_t gizmo_entries(render_platform::app::App& app) {
    const auto& items = app.world().resource<tarquen_editor::add_panel::AddPanelRegistry>().items;
    return static_cast<std::size_t>(std::ranges::count_if(items, [](const auto& item) {
        return item.identity.text() == MiniGizmosInspector::kIdentity && item.label == "Gizmos";
    }));
}

TEST(RenderGuiPlugin, RegistersTheGizmoViewAndItsEntryOnceAndLogsASecondRegistration) {
    const vorrik_log::testing::LogCapture log("vorrik_render::gui");
    render_platform::app::App app;
    RenderGuiPlugin{}.build(app);
    EXPECT_TRUE(app.world().resource<tarquen_editor::view::ViewRegistry>().contains(MiniGizmosInspector::kIdentity));
    EXPECT_EQ(gizmo_entries(app), 1u);
    RenderGuiPlugin{}.build(app);
    EXPECT_EQ(gizmo_entries(app), 1u);
    // Calls the registration hook directly, past the plugin. The repeated build and this call log
    // one refusal for the view and one for the panel item, and the entry count stays at 1.
    MiniGizmosInspector{}.on_register(app);
    EXPECT_EQ(gizmo_entries(app), 1u);
    // The messages are checked only when the capture could be installed; the checks above hold
    // either way.
    if (log.installed()) {
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0], "failed to register View: View identity `vorrik-render::gizmos` is already registered");
        EXPECT_EQ(messages[1], "failed to register Add Panel item: Add Panel item `vorrik-render::gizmos` is registered");
    }
}

TEST(MiniGizmosInspector, WithoutGizmoSettingsDrawsNothingAndLogs) {
    const vorrik_log::testing::LogCapture log("vorrik_render::gui");
    render_platform::app::World world;
    tarquen_editor::view::ViewContext context{tarquen_editor::view::ViewIdentity(MiniGizmosInspector::kIdentity),
                                              tarquen_editor::view::ViewId(1), {}, {}, world};
    EXPECT_NO_THROW(MiniGizmosInspector{}.draw(context));
    if (log.installed()) {
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), 1u);
        // rfind with position 0 tests for a prefix, so the rest of the message is left open.
        EXPECT_EQ(messages[0].rfind("Resource does not exist: ", 0), 0u);
    }
}

}  // namespace
}  // namespace vorrik_render::gui
