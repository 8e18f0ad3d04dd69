/*
 * Runs each batch that belongs to the given stage on its own slice of the world's sensor values.
 * Slices are found through value_offsets, which is indexed by position in the full batch list, so
 * skipped batches still count towards the index.
 */
#include "rararerud_sensors/low/stage/run_batches.hpp"

#include "rararerud_sensors/low/data.hpp"

#include <rararerud_core/pipeline/taken_entry.hpp>

#include <algorithm>

namespace rararerud_sensors::low::stage {

void run_batches(rararerud_core::graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems,
                 const SensorModel& sensors, SensorStage stage,
                 std::optional<std::span<const tarquen_math::spatial::spatial_vec::MotionVector>> link_accelerations) {
    rararerud_core::pipeline::TakenEntry<data::SensorData, rararerud_core::data::AnyData> taken(ctx.state.components);
    std::vector<float>& values = taken->values;
    for (std::size_t i = 0; i < sensors.batches.list.size(); ++i) {
        const model::SensorBatchBox& box = sensors.batches.list[i];
        if (box.stage != stage) continue;
        const std::size_t offset = sensors.value_offsets.at(i);
        const std::size_t count = box.batch->num_values();
        // Ordered so that neither the unsigned subtraction nor a sum can wrap round and pass the
        // check.
        if (offset > values.size() || count > values.size() - offset) {
            vorrik_utils::panic("range end index {} out of range for slice of length {}", offset + count, values.size());
        }
        const std::span<float> block(values.data() + offset, count);
        // Batches start from zeros, so one may add up contributions or leave a value unwritten
        // without an earlier reading showing through.
        std::fill(block.begin(), block.end(), 0.0f);
        box.batch->compute_sensor_values({ctx.model, ctx.state, ctx.pipeline, sensors, mems, block, link_accelerations});
    }
}

}  // namespace rararerud_sensors::low::stage
