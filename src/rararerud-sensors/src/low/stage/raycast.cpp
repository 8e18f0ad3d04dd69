/*
 * Casts the lidar beams due in a step and stores their readings in the world's sensor values.
 * Sensors without hz cast straight into those values. Sensors with hz spread a scan over time:
 * run_beam_group casts the phase steps that fall in the time step into LidarScanState::acc, and
 * publish copies a scan out once it is complete. Chunks of beam groups may run in parallel;
 * publish then runs alone and is the one place here that moves the scan clock on.
 */
#include "rararerud_sensors/low/stage/raycast.hpp"

#include "rararerud_sensors/low/batch/raycast.hpp"
#include "rararerud_sensors/low/data.hpp"
#include "rararerud_sensors/low/frame.hpp"
#include "rararerud_sensors/low/lidar/scan_state.hpp"
#include "rararerud_sensors/low/model.hpp"

#include <rararerud_broadphase/impls/data.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/pipeline/taken_entry.hpp>
#include <rararerud_core/query.hpp>
#include <rararerud_raycast/raycast_low/context.hpp>
#include <vorrik_utils/format.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rararerud_sensors::low::stage::raycast {

namespace {

using batch::RaycastSensorBatch;
using lidar::BeamGroup;
using lidar::LidarScanState;
using lidar::RaycastSensor;

/// floor(x) as a count, saturated; 0 for negative or NaN.
std::uint64_t floor_count(float x) {
    // Written as a negated test so that NaN, for which the comparison is false, also gives 0.
    if (!(x > 0.0f)) return 0;
    const float f = std::floor(x);
    // The literal rounds to 2^64 as a float, and converting a float that large to uint64_t is
    // undefined, so it saturates first.
    if (f >= 18446744073709551615.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(f);
}

/// What every leaf of one step's casting reads and writes.
struct CastJob {
    const rararerud_core::model::Model& model;
    const rararerud_core::data::InstanceState& state;
    const rararerud_broadphase::impls::data::BroadPhaseWorkspace& workspace;
    const SensorFrameKinematics& frames;
    const RaycastSensorBatch& batch;
    const LidarScanState& scan;
    float timestep;
    /// The batch's block of the world's values.
    float* values;
    // Base of LidarScanState::acc, where unfinished scans gather. It is a raw pointer, so acc must
    // not be resized while the job runs.
    float* acc;

    /// Beams [a, b) of sensor s into slots from c of `target`, a sensor region.
    void run_segment(rararerud_raycast::raycast_low::RaycastContext& ray, std::uint64_t s, std::uint64_t a,
                     std::uint64_t b, std::uint64_t c, float* target) const {
        const RaycastSensor& sensor = batch.sensors[s];
        const lidar::BeamProvider& provider = *batch.providers[s];
        const RigidTransform& pose = frames.transforms.at(sensor.frame_index);
        const std::uint64_t stride = sensor.stride();
        float* out = target + c * stride;
        for (std::uint64_t k = a; k < b; ++k, out += stride) {
            const lidar::Beam beam = provider.beam(k);
            const Eigen::Vector3f origin = pose.rotation * beam.origin + pose.translation;
            // Unit length in world space makes the hit distance a length, which the point formula
            // below relies on.
            const Eigen::Vector3f direction = (pose.rotation * beam.direction).normalized();
            const rararerud_raycast::raycast_low::RaycastInfo info{{origin, direction}, sensor.cutoff, sensor.solid};
            const auto hit = sensor.excluded_colliders.empty() ? ray.cast_closest(info)
                                                               : ray.cast_closest_filtered(info, sensor.excluded_colliders);
            float* at = out;
            // Fields are packed in the order distance, point, normal, and those switched off take
            // no room. With all three on, distance is float 0, the point 1 to 3 and the normal 4
            // to 6, so stride() has to agree with the flags. A miss still writes its fields, which
            // leaves no stale floats.
            if (sensor.report_distance) *at++ = hit ? hit->distance : sensor.miss_distance;
            if (sensor.report_point) {
                const Eigen::Vector3f p = hit ? Eigen::Vector3f(origin + direction * hit->distance) : Eigen::Vector3f::Zero();
                *at++ = p.x();
                *at++ = p.y();
                *at++ = p.z();
            }
            if (sensor.report_normal) {
                const Eigen::Vector3f n = hit ? hit->normal : Eigen::Vector3f::Zero();
                *at++ = n.x();
                *at++ = n.y();
                *at++ = n.z();
            }
        }
    }

    void run_beam_group(rararerud_raycast::raycast_low::RaycastContext& ray, const BeamGroup& g) const {
        const RaycastSensor& sensor = batch.sensors[g.sensor];
        if (!sensor.hz) {
            run_segment(ray, g.sensor, g.start, g.end, g.start, values + batch.get_sensor_value_range(g.sensor).first);
            return;
        }
        const auto& layout = scan.layouts.size() > g.sensor ? scan.layouts[g.sensor] : std::nullopt;
        if (!layout) vorrik_utils::panic("hz sensor must have accumulating layout");
        const lidar::BeamProvider& provider = *batch.providers[g.sensor];
        const std::uint64_t psc = provider.phase_step_count();
        const std::uint64_t bpp = provider.beams_per_phase_step();
        const float elapsed = g.sensor < scan.progress.size() ? scan.progress[g.sensor].elapsed : 0.0f;
        const float period = 1.0f / *sensor.hz;
        const float rate = static_cast<float>(psc) / period;
        // Worked example: hz 8, psc 64 and bpp 2 give rate 512. With elapsed 0.09375 and a time
        // step of 0.046875, s0 = w = 48, t_end = 0.140625 passes the period of 0.125 so end_step =
        // 64, and current = 16 · 2 = 32 beams finish this scan.
        const std::uint64_t s0 = floor_count(elapsed * rate);
        const std::uint64_t w = std::min(psc, s0);
        const float t_end = elapsed + timestep;
        // The 1e-6 s slack completes a scan that rounding left just short of its period. publish
        // applies the same test, so a scan it copies out has had its last phase steps cast.
        const std::uint64_t end_step = t_end + 1e-6f >= period ? psc : std::min(psc, floor_count(rate * t_end));
        const std::uint64_t current = (end_step - std::min(end_step, w)) * bpp;
        float* region = acc + layout->main_start;
        // Step beam x lands in slot w·bpp + x, whether it ends this scan or starts the next.
        const std::uint64_t current_end = std::min(g.end, current);
        // Here g.start and g.end count the beams of this step, not of the scan. In the example a
        // group [24, 40) casts beams [120, 128) here, up to the end of the scan.
        if (s0 < end_step && g.start < current_end) {
            run_segment(ray, g.sensor, g.start + w * bpp, current_end + w * bpp, g.start + w * bpp, region);
        }
        const float left = std::max(t_end - period, 0.0f);
        if (!(left > 1e-6f)) return;
        // Time past the period belongs to the next scan: 0.015625 s at 512 phase steps per second
        // gives m = 8.
        const std::uint64_t m = std::min(psc, floor_count(rate * left));
        if (m == 0) return;
        const std::uint64_t first = std::max(g.start, current);
        const std::uint64_t last = std::min(g.end, (end_step - std::min(end_step, w) + m) * bpp);
        // Beams of the next scan go in the slots after the psc·bpp of the current one, which is
        // not published yet. The group [24, 40) casts beams [0, 8) into slots [128, 136). publish
        // reads them from window_start, which therefore has to lie psc·bpp slots past main_start.
        if (first < last) run_segment(ray, g.sensor, first - current, last - current, psc * bpp + (first - current), region);
    }

    void run_chunks(std::size_t first, std::size_t end) const {
        rararerud_raycast::raycast_low::RaycastContext ray(model, state, workspace);
        const lidar::WorkPlan& plan = *batch.work_plan;
        for (std::size_t c = first; c < end; ++c) {
            for (std::uint64_t g = plan.chunks[c].first; g < plan.chunks[c].end; ++g) run_beam_group(ray, plan.groups[g]);
        }
    }
};

/// Moves each scan that completes in this step into the sensor's values.
void publish(const RaycastSensorBatch& batch, LidarScanState& scan, float timestep, float* values) {
    // Must follow the casting, which reads elapsed as it was at the start of the step. An hz
    // sensor whose scan is unfinished only has its clock moved on, so its values keep the last
    // complete scan.
    for (std::size_t i = 0; i < batch.sensors.size(); ++i) {
        const RaycastSensor& sensor = batch.sensors[i];
        if (!sensor.hz || i >= scan.progress.size()) continue;
        float& elapsed = scan.progress[i].elapsed;
        const float period = 1.0f / *sensor.hz;
        const float t = elapsed + timestep;
        if (period > t + 1e-6f) {
            elapsed = t;
            continue;
        }
        const auto& layout = scan.layouts[i];
        if (!layout) vorrik_utils::panic("hz sensor must have accumulating layout");
        const auto [start, end] = batch.get_sensor_value_range(i);
        if (layout->main_end - layout->main_start != end - start) {
            vorrik_utils::panic("source slice length ({}) does not match destination slice length ({})",
                                layout->main_end - layout->main_start, end - start);
        }
        // The finished scan has to leave the main region before the window is copied over its
        // head; the other order would mix new beams into it.
        std::copy(scan.acc.begin() + static_cast<std::ptrdiff_t>(layout->main_start),
                  scan.acc.begin() + static_cast<std::ptrdiff_t>(layout->main_end), values + start);
        const float left = std::max(t - period, 0.0f);
        if (left > 1e-6f) {
            const lidar::BeamProvider& provider = *batch.providers[i];
            const std::uint64_t psc = provider.phase_step_count();
            const std::uint64_t m = std::min(psc, floor_count(static_cast<float>(psc) / period * left));
            const std::uint64_t n = m * provider.beams_per_phase_step() * sensor.stride();
            // In the example, 8 early phase steps of 2 beams put 16 slots at the head of the main
            // region, and the next step resumes at w = 8 because elapsed becomes 0.015625.
            if (n > 0) {
                const auto window = scan.acc.begin() + static_cast<std::ptrdiff_t>(layout->window_start);
                std::copy(window, window + static_cast<std::ptrdiff_t>(n),
                          scan.acc.begin() + static_cast<std::ptrdiff_t>(layout->main_start));
            }
        }
        elapsed = left;
    }
}

}  // namespace

LidarTimestepError::LidarTimestepError(float built, float current)
    : vorrik_utils::Error(fmt::format(
          "model timestep cannot change after building a model with an in-frame-spreading lidar (built with {}, current {})",
          vorrik_utils::format::display_f32(built), vorrik_utils::format::display_f32(current))) {}

void UpdateRaycastSensorStage::run_with_mems(rararerud_core::graph::StepContext ctx, vorrik_utils::mem::ObjectPools&) const {
    namespace rc = rararerud_core;
    const auto& sensors = rc::query::query<const SensorModel>(ctx.model.components());
    const auto index = sensors.batches.index_by_type.find(vorrik_utils::type_index<RaycastSensorBatch>());
    if (index == sensors.batches.index_by_type.end()) return;
    const auto& batch = batch_as<RaycastSensorBatch>(*sensors.batches.list.at(index->second).batch);
    // A batch with nothing to cast returns before LidarScanState is touched, so that entry need
    // not exist then.
    if (batch.num_sensors() == 0 || !batch.work_plan) return;
    const lidar::WorkPlan& plan = *batch.work_plan;
    const float timestep = ctx.model.components().get<rc::model::options::Options>().timestep;
    // The plan's groups are fixed for plan.timestep, and a longer step could make more beams due
    // than they cover. The check comes before any value or clock changes.
    if (batch.has_spreading_sensor() && std::abs(timestep - plan.timestep) > 1.1920929e-7f) {
        throw LidarTimestepError(plan.timestep, timestep);
    }

    rc::pipeline::TakenEntry<data::SensorData, rc::data::AnyData> values(ctx.state.components);
    rc::pipeline::TakenEntry<LidarScanState, rc::data::AnyData> scan(ctx.state.components);
    const std::size_t offset = sensors.value_offsets.at(index->second);
    // Testing offset first keeps the unsigned subtraction from wrapping, and subtracting avoids a
    // sum that could overflow.
    if (offset > values->values.size() || batch.num_values() > values->values.size() - offset) {
        vorrik_utils::panic("range end index {} out of range for slice of length {}", offset + batch.num_values(),
                            values->values.size());
    }
    float* block = values->values.data() + offset;
    const CastJob job{ctx.model,
                      ctx.state,
                      rc::query::query<const rararerud_broadphase::impls::data::BroadPhaseWorkspace>(ctx.pipeline.entries),
                      rc::query::query<const SensorFrameKinematics>(ctx.pipeline.entries),
                      batch,
                      *scan,
                      timestep,
                      block,
                      scan->acc.data()};
    // Groups write disjoint slots, so chunks run in any order on any thread.
    if (plan.chunks.size() == 1) {
        job.run_chunks(0, 1);
    } else if (!plan.chunks.empty()) {
        vorrik_utils::thread_pool::parallel_for(0, plan.chunks.size(), 1,
                                                [&](std::size_t first, std::size_t end) { job.run_chunks(first, end); });
    }
    publish(batch, *scan, timestep, block);
}

}  // namespace rararerud_sensors::low::stage::raycast
