#include "rararerud_sensors/low/model.hpp"

#include "rararerud_sensors/low/data.hpp"

#include <rararerud_core/data/any_data.hpp>
#include <vorrik_utils/error.hpp>

namespace rararerud_sensors::low::model {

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
    if (!index_by_type.emplace(key.index, list.size()).second) vorrik_utils::panic("duplicate batch type: {}", key.name);
    list.push_back({std::move(batch), stage});
}

rararerud_core::plugin::DataPlugins SensorModel::on_require_data_plugins() const {
    rararerud_core::plugin::DataPlugins out;
    out.push_back(rararerud_core::anyset::make_boxed<rararerud_core::data::AnyData>(
        data::SensorData{std::vector<float>(num_values, 0.0f)}));
    return out;
}

}  // namespace rararerud_sensors::low::model
