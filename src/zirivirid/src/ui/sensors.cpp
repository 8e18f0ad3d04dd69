/*
 * Draws a panel with the sensor readings of the first simulation instance: a name, then that
 * sensor's numbers in one row. `on_register` offers the panel to the editor, and `draw` reads the
 * `RarareRud` resource afresh on each call. The model supplies the sensor list and the slice each
 * sensor owns, while the instance's state supplies the flat buffer those slices index.
 */
#include <zirivirid/ui/sensors.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_core/query.hpp>
#include <rararerud_sensors/apparent.hpp>
#include <rararerud_sensors/low/data.hpp>
#include <rararerud_sensors/low/model.hpp>
#include <render_toolkit/ui/fixed_text.hpp>
#include <tarquen_editor/add_panel.hpp>
#include <vorrik_utils/check.hpp>

#include <imgui.h>

namespace zirivirid::ui::sensors {

namespace rp = render_platform::app;
using rararerud_sensors::apparent::ApparentSensorModel;
using rararerud_sensors::low::data::SensorData;
using rararerud_sensors::low::model::SensorModel;

void Sensors::on_register(rp::App& app) const { tarquen_editor::add_panel::register_add_panel<Sensors>(app, kTitle, false); }

void Sensors::draw(tarquen_editor::view::ViewContext& context) const {
    const auto& sim = context.world.resource<rararerud::rararerud::RarareRud>();
    // The query dereferences the model and `front()` needs an instance, so the panel stays blank
    // until both exist.
    if (!sim.model() || sim.instances.items.empty()) return;
    const auto [model, apparent] = rararerud_core::query::query<const SensorModel, const ApparentSensorModel>(sim.model()->components());
    const auto& world = sim.instances.items.front().state.components;
    for (const auto& sensor : apparent.sensors) {
        const auto& values = world.get<SensorData>().values;
        const auto [start, end] = sensor.value_range(model);
        // The range is half-open and must be checked before indexing: start 3 and end 6 print
        // values 3, 4 and 5. An empty range passes and leaves only the name.
        vorrik_utils::check::that(start <= end && end <= values.size(), "sensor values inside the world's buffer");
        ImGui::TextUnformatted(sensor.name ? sensor.name->c_str() : "Unnamed");
        for (std::size_t k = start; k < end; ++k) {
            // The first value starts a new line under the name; the later ones join it.
            if (k > start) ImGui::SameLine();
            ImGui::TextUnformatted(render_toolkit::ui::FixedText<64>("{:.6f}", values[k]).c_str());
        }
    }
}

}  // namespace zirivirid::ui::sensors
