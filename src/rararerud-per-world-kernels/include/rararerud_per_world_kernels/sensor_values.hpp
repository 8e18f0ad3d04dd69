#pragma once

// Sensor readings by name and the gravity each world feels, as flat rows.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/model/model.hpp>
#include <vorrik_utils/small_vector.hpp>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace rararerud_py::kernels {

/// [start, end) of one sensor's values in a world's `SensorData`.
struct SensorSlice {
    std::size_t start = 0;
    std::size_t end = 0;

    std::size_t size() const { return end > start ? end - start : 0; }
};

/// Up to eight sensors are held without a heap allocation.
using SensorSlices = vorrik_utils::SmallVector<SensorSlice, 8>;

/// The named sensors in order, repeats kept; "sensor '{}' not found"
/// (`SensorNotFound`) for the first unknown name. A model without sensors
/// knows no name.
SensorSlices resolve_sensor_slices(const rararerud_core::model::Model& model, std::span<const std::string> names);

/// The slices' values one after another; the row holds their total exactly.
void write_sensor_values(const rararerud_core::data::InstanceState& world, std::span<const SensorSlice> slices,
                         std::span<float> row);

/// The world's gravity: zero while the options disable gravity, else the
/// world's override, else the options' vector.
void write_gravity(const rararerud_core::model::Model& model, const rararerud_core::data::InstanceState& world,
                   std::span<float> row);

}  // namespace rararerud_py::kernels
