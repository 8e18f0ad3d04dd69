#pragma once

#include "rararerud_sensors/low/batch.hpp"
#include "rararerud_sensors/low/flags.hpp"
#include "rararerud_sensors/low/frame.hpp"

#include <rararerud_core/plugin.hpp>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace rararerud_sensors::low::model {

struct SensorBatchBox {
    std::unique_ptr<SensorBatchPlugin> batch;
    /// What `sensor_stage` returned right after the batch was built.
    SensorStage stage = SensorStage::Kinematics;
};

/// The batches in build order, at most one per concrete type.
struct SensorBatches {
    std::vector<SensorBatchBox> list;
    std::unordered_map<std::size_t, std::size_t> index_by_type;

    SensorBatches() = default;
    SensorBatches(SensorBatches&&) = default;
    SensorBatches& operator=(SensorBatches&&) = default;
    SensorBatches(const SensorBatches& other);
    SensorBatches& operator=(const SensorBatches& other);

    /// "duplicate batch type: {}" when a batch of that type is present.
    void push(std::unique_ptr<SensorBatchPlugin> batch, SensorStage stage);

    /// The batch of type T, or nullptr.
    template <class T>
    const T* find() const {
        const auto it = index_by_type.find(vorrik_utils::type_index<T>());
        return it == index_by_type.end() ? nullptr : &batch_as<T>(*list[it->second].batch);
    }
};

/// The compiled sensors of a model (a model component).
struct SensorModel {
    SensorBatches batches;
    bool has_dynamics_batch = false;
    /// Per batch, its first value in `SensorData::values`.
    std::vector<std::size_t> value_offsets;
    std::vector<SensorFrameDef> frames;
    std::size_t num_values = 0;
    PrevComputeFlags compute_flags = 0;

    /// Every world holds a `SensorData` of `num_values` zeros (no-hit
    /// records in the values of lidars that spread their scans) and, when
    /// the model has lidars, a `LidarScanState`.
    rararerud_core::plugin::DataPlugins on_require_data_plugins() const;

    /// Builds the lidars' work plan for `timestep`; nothing without lidars.
    void finalize_raycast_work_plan(float timestep);
};

}  // namespace rararerud_sensors::low::model

namespace rararerud_sensors::low {
using model::SensorModel;
}  // namespace rararerud_sensors::low
