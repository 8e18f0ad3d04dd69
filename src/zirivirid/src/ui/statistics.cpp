/*
 * Lists size counts of the loaded model as plain text lines. The counts reach `draw` by three
 * routes over the same model: a scene tree viewer, a direct component lookup and a query. Nothing
 * is cached, so a replaced model shows in the next draw.
 */
#include <zirivirid/ui/label.hpp>
#include <zirivirid/ui/statistics.hpp>

#include <tarquen_editor/add_panel.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_actuator/apparent.hpp>
#include <rararerud_core/query.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_sensors/apparent.hpp>

namespace zirivirid::ui::statistics {

void StatisticsInspector::on_register(render_platform::app::App& app) const {
    tarquen_editor::add_panel::register_add_panel<StatisticsInspector>(app, kTitle, false);
}

void StatisticsInspector::draw(tarquen_editor::view::ViewContext& context) const {
    const auto& sim = context.world.resource<rararerud::rararerud::RarareRud>();
    // The lines below dereference the model, so without one the panel stays blank.
    if (!sim.model()) return;
    const rararerud_core::model::Model& model = *sim.model();
    // Built anew for each draw, so the viewer never outlives the model reference it was made from.
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(model);
    label("num dof vel = {}", viewer.scene().num_dof_vel);
    label("num dof pos = {}", viewer.scene().num_dof_pos);
    label("num joints = {}", viewer.apparent().joints.size());
    label("num links = {}", viewer.apparent().links.size());
    const auto& actuators = model.components().get<rararerud_actuator::apparent::ApparentActuatorSet>();
    label("num actuator = {}", actuators.actuators.size());
    const auto& sensors = rararerud_core::query::query<const rararerud_sensors::apparent::ApparentSensorModel>(model.components());
    label("num sensors = {}", sensors.sensors.size());
}

}  // namespace zirivirid::ui::statistics
