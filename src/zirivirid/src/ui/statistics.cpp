#include <zirivirid/ui/statistics.hpp>

#include <tarquen_editor/add_panel.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_actuator/apparent.hpp>
#include <rararerud_core/query.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_sensors/apparent.hpp>

#include <fmt/format.h>
#include <imgui.h>

#include <string>

namespace zirivirid::ui::statistics {

namespace {

namespace rp = render_platform::app;

void text(const std::string& line) { ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size()); }

}  // namespace

void StatisticsInspector::on_register(rp::App& app) const {
    tarquen_editor::add_panel::register_add_panel<StatisticsInspector>(app, kTitle, false);
}

void StatisticsInspector::draw(tarquen_editor::view::ViewContext& context) const {
    const auto& sim = context.world.resource<rararerud::rararerud::RarareRud>();
    if (!sim.model()) return;
    const rararerud_core::model::Model& model = *sim.model();
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(model);
    text(fmt::format("num dof vel = {}", viewer.scene().num_dof_vel));
    text(fmt::format("num dof pos = {}", viewer.scene().num_dof_pos));
    text(fmt::format("num joints = {}", viewer.apparent().joints.size()));
    text(fmt::format("num links = {}", viewer.apparent().links.size()));
    const auto& actuators = model.components().get<rararerud_actuator::apparent::ApparentActuatorSet>();
    text(fmt::format("num actuator = {}", actuators.actuators.size()));
    const auto& sensors = rararerud_core::query::query<const rararerud_sensors::apparent::ApparentSensorModel>(model.components());
    text(fmt::format("num sensors = {}", sensors.sensors.size()));
}

}  // namespace zirivirid::ui::statistics
