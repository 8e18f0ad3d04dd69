#pragma once

// The interface every sensor batch implements, and the record container most
// batches are built on.

#include "rararerud_sensors/low/flags.hpp"

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/data/pipeline_data.hpp>
#include <rararerud_core/model/model.hpp>
#include <tarquen_math/spatial/spatial_vec.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/mem/object.hpp>
#include <vorrik_utils/type_key.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace rararerud_sensors::low {

namespace model {
struct SensorModel;
}  // namespace model

/// What one `compute_sensor_values` call sees.
struct SensorComputeContext {
    const rararerud_core::model::Model& model;
    /// Its `SensorData` is taken out for the call.
    const rararerud_core::data::InstanceState& state;
    const rararerud_core::data::PipelineData& pipeline;
    const model::SensorModel& sensor_model;
    vorrik_utils::mem::ObjectPools& pools;
    /// The batch's own block, all zero on entry.
    std::span<float> values;
    /// Per link, angular then linear, link axes at the link origin; only in
    /// the dynamics stage when some batch asked for inverse dynamics.
    std::optional<std::span<const tarquen_math::spatial::spatial_vec::MotionVector>> link_accelerations;
};

class SensorBatchPlugin {
public:
    virtual ~SensorBatchPlugin() = default;

    virtual vorrik_utils::TypeKey type_key() const noexcept = 0;
    virtual std::unique_ptr<SensorBatchPlugin> clone_box() const = 0;
    /// Rebuilds the (offset, count) layout from the records.
    virtual void recompute() = 0;
    virtual std::size_t num_sensors() const = 0;
    virtual std::size_t num_values() const = 0;
    /// [start, end) of sensor i relative to the batch's first value.
    virtual std::pair<std::size_t, std::size_t> get_sensor_value_range(std::size_t i) const = 0;
    virtual void compute_sensor_values(const SensorComputeContext& ctx) const = 0;
    virtual PrevComputeFlags get_prev_compute_flags() const { return 0; }
    virtual SensorStage sensor_stage() const {
        return (get_prev_compute_flags() & (INVERSE_DYNAMICS | CONTACT_FORCES)) != 0 ? SensorStage::Dynamics
                                                                                     : SensorStage::Kinematics;
    }

protected:
    SensorBatchPlugin() = default;
    SensorBatchPlugin(const SensorBatchPlugin&) = default;
    SensorBatchPlugin& operator=(const SensorBatchPlugin&) = default;
};

/// The ranges [offset, offset + count) of a flat (offset, count) layout.
std::pair<std::size_t, std::size_t> layout_range(std::span<const std::size_t> layout, std::size_t i);

/// Records of type R with their value layout; `Derived` gives
/// `static std::size_t value_count(const R&)`.
template <class Derived, class R>
class SensorBatch : public SensorBatchPlugin {
public:
    using Record = R;

    vorrik_utils::TypeKey type_key() const noexcept override { return vorrik_utils::type_key<Derived>(); }
    std::unique_ptr<SensorBatchPlugin> clone_box() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    void recompute() override {
        layout.clear();
        std::size_t offset = 0;
        for (const R& record : sensors) {
            const std::size_t count = Derived::value_count(record);
            layout.push_back(offset);
            layout.push_back(count);
            offset += count;
        }
    }
    std::size_t num_sensors() const override { return sensors.size(); }
    std::size_t num_values() const override { return num_values_; }
    std::pair<std::size_t, std::size_t> get_sensor_value_range(std::size_t i) const override {
        return layout_range(layout, i);
    }

    /// Appends a record and grows the value count by its values.
    void push(R record) {
        num_values_ += Derived::value_count(record);
        sensors.push_back(std::move(record));
    }

    std::vector<R> sensors;
    std::vector<std::size_t> layout;

protected:
    /// Sensor i's block inside `values`, checked against `expected` values.
    std::span<float> block(std::span<float> values, std::size_t i, std::size_t expected) const {
        const auto [start, end] = get_sensor_value_range(i);
        if (end > values.size() || end - start != expected) vorrik_utils::panic("broken sensor value layout");
        return values.subspan(start, expected);
    }

    std::size_t num_values_ = 0;
};

/// The T a batch is; "downcast failed" for another type.
template <class T>
const T& batch_as(const SensorBatchPlugin& batch) {
    if (batch.type_key().index != vorrik_utils::type_index<T>()) vorrik_utils::panic("downcast failed");
    return static_cast<const T&>(batch);
}

}  // namespace rararerud_sensors::low
