/*
 * Shows the actuator controls of each simulated world as editable rows and writes the user's edits
 * back to the simulation. The panel builds one provider per world and lets ActuatorList show it.
 * The edits reach the simulation when the provider is destroyed, so its lifetime is part of the
 * data flow.
 */
#include <zirivirid/ui/actuator.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_actuator/low/data.hpp>
#include <tarquen_editor/add_panel.hpp>

#include <imgui.h>

#include <algorithm>

namespace zirivirid::ui::actuator {

namespace rp = render_platform::app;
using rararerud_actuator::apparent::ApparentActuatorSet;
using rararerud_actuator::low::data::ActuatorData;

ActuatorUiProvider::~ActuatorUiProvider() {
    const auto* set = model_->components().find<ApparentActuatorSet>();
    auto* data = world_->find_mut<ActuatorData>();
    if (set == nullptr || data == nullptr) return;
    const auto& controls = *controls_;
    // The three lists share one index, so the shortest sets the limit and an entry without a
    // counterpart is skipped.
    const std::size_t count = std::min({controls.size(), set->actuators.size(), data->ctrls.size()});
    // Only what the user changed: the other controls keep whatever they hold now.
    for (std::size_t i = 0; i < count; ++i) {
        if (controls[i].changed) data->ctrls[i] = controls[i].value;
    }
}

void Actuator::on_register(rp::App& app) const { tarquen_editor::add_panel::register_add_panel<Actuator>(app, kTitle, false); }

void Actuator::draw(tarquen_editor::view::ViewContext& context) const {
    rp::Mut<rararerud::rararerud::RarareRud> sim = context.world.resource_mut<rararerud::rararerud::RarareRud>();
    if (!sim->model() || sim->instances.items.empty()) return;
    const rararerud_core::model::Model& model = *sim->model();
    auto& worlds = sim->instances.items;
    // Kept between frames and handed to the provider of each world in turn, so it holds one
    // world's rows at a time.
    thread_local render_toolkit::ui::actuator::ControlEntries entries;
    for (std::size_t w = 0; w < worlds.size(); ++w) {
        // Each world's rows are widgets of their own.
        ImGui::PushID(static_cast<int>(w));
        {
            // The inner scope ends the provider here, which writes this world's edits before the
            // next provider takes over the shared entries.
            ActuatorUiProvider provider(model, worlds[w].state.components, entries);
            render_toolkit::ui::actuator::ActuatorList<ActuatorUiProvider>{provider}.show();
        }
        ImGui::PopID();
    }
}

}  // namespace zirivirid::ui::actuator
