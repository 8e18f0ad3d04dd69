/*
 * Copies named sensors' values out of a world into a packed row, and writes the gravity in effect
 * there. `resolve_sensor_slices` turns names into ranges using the model alone, so its result can
 * serve many worlds of that model; `write_sensor_values` then needs only the ranges.
 */
#include "rararerud_per_world_kernels/sensor_values.hpp"

#include <rararerud_core/model/options.hpp>
#include <rararerud_sensors/apparent.hpp>
#include <rararerud_sensors/low/data.hpp>
#include <rararerud_sensors/low/model.hpp>
#include <vorrik_utils/check.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace rararerud_py::kernels {

using rararerud_core::model::options::GravityOverride;
using rararerud_core::model::options::Options;
using rararerud_sensors::apparent::ApparentSensorModel;
using rararerud_sensors::apparent::SensorNotFound;

// Slices follow the order of the names, duplicates included. An empty list returns before the
// components are looked up, so it also works for a model without sensors.
SensorSlices resolve_sensor_slices(const rararerud_core::model::Model& model, std::span<const std::string> names) {
    SensorSlices slices;
    if (names.empty()) return slices;
    const auto* sensors = model.components().find<ApparentSensorModel>();
    const auto* low = model.components().find<rararerud_sensors::low::model::SensorModel>();
    for (const std::string& name : names) {
        // A model lacking either sensor component gives the same error as an unknown name, so
        // callers handle one exception type.
        if (!sensors || !low) throw SensorNotFound(fmt::format("sensor '{}' not found", name));
        const auto found = sensors->name_to_index.find(name);
        if (found == sensors->name_to_index.end()) throw SensorNotFound(fmt::format("sensor '{}' not found", name));
        const auto [start, end] = sensors->sensors[found->second].value_range(*low);
        slices.push_back(SensorSlice{start, end});
    }
    return slices;
}

void write_sensor_values(const rararerud_core::data::InstanceState& world, std::span<const SensorSlice> slices,
                         std::span<float> row) {
    const std::vector<float>& values = world.components.get<rararerud_sensors::low::data::SensorData>().values;
    std::size_t at = 0;
    // Slices are laid end to end: sizes 3 and 1 fill row[0] to row[2] and then row[3]. Source and
    // target ranges are both checked before each copy.
    for (const SensorSlice& slice : slices) {
        const auto from = vorrik_utils::check::slice(values, slice.start, slice.size());
        const auto to = vorrik_utils::check::slice(row, at, slice.size());
        std::copy(from.begin(), from.end(), to.begin());
        at += slice.size();
    }
    // The checks in the loop catch a row that is too short; this one catches a row that is too
    // long, whose tail would be left unwritten. It runs after the values have been copied.
    vorrik_utils::check::eq(at, row.size());
}

void write_gravity(const rararerud_core::model::Model& model, const rararerud_core::data::InstanceState& world,
                   std::span<float> row) {
    vorrik_utils::check::eq(row.size(), std::size_t{3});
    const Options& options = model.components().get<Options>();
    Eigen::Vector3f gravity = Eigen::Vector3f::Zero();
    // The disable flag outranks the world's override: with it set, the row is zero even if the
    // world has its own gravity.
    if (!options.disable_gravity) {
        const auto* own = world.components.find<GravityOverride>();
        // The override replaces the whole vector, not single components.
        gravity = own ? own->gravity : options.gravity;
    }
    row[0] = gravity.x();
    row[1] = gravity.y();
    row[2] = gravity.z();
}

}  // namespace rararerud_py::kernels
