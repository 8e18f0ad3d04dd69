/*
 * Maps user-facing sensors to their values and looks them up by name.
 */
#include "rararerud_sensors/apparent.hpp"

namespace rararerud_sensors::apparent {

// Shifts the in-batch range by the batch's offset: range (3, 6) at offset 7 gives (10, 13).
std::pair<std::size_t, std::size_t> ApparentSensor::value_range(const low::SensorModel& model) const {
    const auto [start, end] = model.batches.list.at(batch_index).batch->get_sensor_value_range(index_in_batch);
    const std::size_t offset = model.value_offsets.at(batch_index);
    return {offset + start, offset + end};
}

// Results follow `names`, repeats included; the pointers dangle once `sensors` reallocates.
std::vector<const ApparentSensor*> ApparentSensorModel::find_by_names(std::span<const std::string> names) const {
    std::vector<const ApparentSensor*> out;
    out.reserve(names.size());
    for (const std::string& name : names) {
        const auto it = name_to_index.find(name);
        if (it == name_to_index.end()) throw SensorNotFound(fmt::format("sensor '{}' not found", name));
        out.push_back(&sensors[it->second]);
    }
    return out;
}

}  // namespace rararerud_sensors::apparent
