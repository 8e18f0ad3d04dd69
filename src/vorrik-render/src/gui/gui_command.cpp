/*
 * Carries GUI controls from the client to the editor's inspector. `UiOperator::add` gives a
 * control its id and queues a `GuiCommand`, which later files the control under the Scenes view in
 * the world.
 */
#include <vorrik_render/gui/gui_command.hpp>

#include <vorrik_render/service/render_layout.hpp>

#include <memory>
#include <string>

namespace vorrik_render::gui {

namespace inspector = tarquen_editor::inspector;

// Does nothing when the world has no inspector controls. The control is moved out, so a command
// can be applied only once.
void GuiCommand::apply(render_platform::app::World& world) {
    render_platform::app::Mut<inspector::InspectorControls> controls = world.get_resource_mut<inspector::InspectorControls>();
    if (!controls) return;
    controls->controls[std::string(service::kScenesViewIdentity)].insert(inspector::UIControl{std::move(control), id});
}

UiOperator::UiOperator(framework::state::ClientStateRegistry& states)
    : queue_(states.expect_mut<command::CommandQueue>()),
      ids_(states.expect_mut<CtrlIdState>()),
      toggles_(states.expect_mut<input::Input>().inspector_state.toggles) {}

// Returns the id that later identifies the control in inspector events. A toggle's default is
// recorded at once, so the client can read its value before any event arrives. That read has to
// come before the control is moved into the command.
std::uint64_t UiOperator::add(inspector::UIType control) {
    const std::uint64_t id = ids_.next++;
    if (const auto* toggle = std::get_if<inspector::Toggle>(&control)) toggles_.insert_or_assign(id, toggle->default_value);
    queue_.commands.push_back(std::make_unique<GuiCommand>(std::move(control), id));
    return id;
}

}  // namespace vorrik_render::gui
