/*
 * Stores sensor batches of different types in one list with an index by type, and creates the
 * initial data the sensors need at run time. finalize_raycast_work_plan should run before
 * on_require_data_plugins, because the scan state takes its timestep from the finished plan.
 */
#include "rararerud_sensors/low/model.hpp"

#include "rararerud_sensors/low/batch/raycast.hpp"
#include "rararerud_sensors/low/data.hpp"
#include "rararerud_sensors/low/lidar/scan_state.hpp"

#include <rararerud_core/data/any_data.hpp>
#include <vorrik_utils/error.hpp>

namespace rararerud_sensors::low::model {

// The index holds positions in the list, not pointers, so it stays valid in the copy as long as
// the clones keep their order.
SensorBatches::SensorBatches(const SensorBatches& other) : index_by_type(other.index_by_type) {
    list.reserve(other.list.size());
    for (const SensorBatchBox& box : other.list) list.push_back({box.batch->clone_box(), box.stage});
}

SensorBatches& SensorBatches::operator=(const SensorBatches& other) {
    if (this != &other) *this = SensorBatches(other);
    return *this;
}

void SensorBatches::push(std::unique_ptr<SensorBatchPlugin> batch, SensorStage stage) {
    const vorrik_utils::TypeKey key = batch->type_key();
    // The batch's position is registered before it is appended, so list.size() is its future
    // index. A second batch of the same type panics without being added.
    if (!index_by_type.emplace(key.index, list.size()).second) vorrik_utils::panic("duplicate batch type: {}", key.name);
    list.push_back({std::move(batch), stage});
}

rararerud_core::plugin::DataPlugins SensorModel::on_require_data_plugins() const {
    rararerud_core::plugin::DataPlugins out;
    data::SensorData values{std::vector<float>(num_values, 0.0f)};
    const auto* lidars = batches.find<batch::RaycastSensorBatch>();
    if (lidars != nullptr) {
        // Sensor ranges are relative to their batch, so the batch's offset in the shared values is
        // added: base 10 and range 4 to 12 cover 14 to 22.
        const std::size_t base = value_offsets.at(batches.index_by_type.at(vorrik_utils::type_index<batch::RaycastSensorBatch>()));
        // The layout is read in pairs, and the second test stops at the first sensor without a
        // complete pair.
        for (std::size_t i = 0; i < lidars->sensors.size() && 2 * i + 1 < lidars->layout.size(); ++i) {
            // Sensors with a scan rate start out reading as misses, since their scan builds up
            // over time. The rest start at zero.
            if (!lidars->sensors[i].hz) continue;
            const auto [start, end] = lidars->get_sensor_value_range(i);
            if (base + end > values.values.size()) {
                vorrik_utils::panic("range end index {} out of range for slice of length {}", base + end, values.values.size());
            }
            lidar::clear_lidar_sensor_values(std::span<float>(values.values).subspan(base + start, end - start),
                                             lidars->sensors[i]);
        }
    }
    out.push_back(rararerud_core::anyset::make_boxed<rararerud_core::data::AnyData>(std::move(values)));
    if (lidars != nullptr && lidars->num_sensors() > 0) {
        // The plan's time step is the model's: a step refuses any other.
        const float timestep = lidars->work_plan ? lidars->work_plan->timestep : 0.0f;
        out.push_back(rararerud_core::anyset::make_boxed<rararerud_core::data::AnyData>(
            lidar::LidarScanState::make(*this, timestep)));
    }
    return out;
}

void SensorModel::finalize_raycast_work_plan(float timestep) {
    const auto it = batches.index_by_type.find(vorrik_utils::type_index<batch::RaycastSensorBatch>());
    if (it == batches.index_by_type.end()) return;
    SensorBatchPlugin& box = *batches.list.at(it->second).batch;
    // The static_cast below is unchecked, so the stored type key is compared first to catch an
    // index that points at the wrong batch.
    if (box.type_key().index != it->first) vorrik_utils::panic("downcast failed");
    static_cast<batch::RaycastSensorBatch&>(box).finalize_work_plan(timestep);
}

}  // namespace rararerud_sensors::low::model
