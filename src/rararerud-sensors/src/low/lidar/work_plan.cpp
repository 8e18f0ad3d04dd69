/*
 * Splits one step's beams into groups and chunks of limited size, and records where each group's
 * results end in the accumulation buffer or the direct output. Sensors with a scan rate cast just
 * the share of beams due in a step and write to the buffer, while the others cast every beam and
 * write directly. The bounds are running end offsets, so they follow the order of the groups.
 */
#include "rararerud_sensors/low/lidar/work_plan.hpp"

#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rararerud_sensors::low::lidar {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) { return b != 0 && a > kMax / b ? kMax : a * b; }

}  // namespace

std::uint64_t phase_steps_per_step(std::uint64_t phase_steps, float hz, float timestep) {
    const float period = 1.0f / hz;
    if (!(period > 0.0f)) return phase_steps;
    // Rounds up so that a scan does not fall behind: 100 phase steps at 10 Hz with a 0.0025
    // timestep make 2.5, hence 3.
    const float k = std::ceil(static_cast<float>(phase_steps) / period * timestep);
    if (!(k > 0.0f)) return 0;
    // As a float this limit is 2^64, and converting a value that large to an integer is undefined.
    if (k >= 18446744073709551615.0f) return kMax;
    return static_cast<std::uint64_t>(k);
}

std::uint64_t window_records(const BeamProvider& provider, float hz, float timestep) {
    const std::uint64_t psc = provider.phase_step_count();
    const std::uint64_t k = phase_steps_per_step(psc, hz, timestep);
    // Leaves room for one phase step more than a timestep needs, up to one more than a full scan.
    // With 100 phase steps and k = 3 this gives 4, so 16 beams per phase step need 64 records. The
    // kMax tests keep the + 1 from wrapping to zero.
    const std::uint64_t steps = std::min(psc == kMax ? kMax : psc + 1, k == kMax ? kMax : k + 1);
    return saturating_mul(provider.beams_per_phase_step(), steps);
}

WorkPlan WorkPlan::build(std::span<const RaycastSensor> sensors, std::span<const std::unique_ptr<BeamProvider>> providers,
                         std::span<const ValueRange> ranges, float timestep) {
    if (providers.size() != sensors.size() || ranges.size() != sensors.size()) {
        vorrik_utils::panic("raycast work plan needs one provider and one value range per sensor");
    }
    WorkPlan plan;
    plan.timestep = timestep;
    std::uint64_t fill = 0;
    std::uint64_t chunk_first = 0;
    for (std::uint64_t i = 0; i < sensors.size(); ++i) {
        const RaycastSensor& s = sensors[i];
        const BeamProvider& p = *providers[i];
        std::uint64_t n = s.beam_count;
        if (s.hz) {
            if (!(*s.hz > 0.0f)) continue;
            n = saturating_mul(p.beams_per_phase_step(), phase_steps_per_step(p.phase_step_count(), *s.hz, timestep));
        }
        for (std::uint64_t done = 0; done < n;) {
            // A full chunk is closed only when more beams follow, so no chunk is empty. If a chunk
            // held 100 beams, sensors with 60 and 90 would give groups 0-60 and 0-40 in the first
            // chunk and 40-90 in the second.
            if (fill == kChunkBeams) {
                plan.chunks.push_back({chunk_first, plan.groups.size()});
                chunk_first = plan.groups.size();
                fill = 0;
            }
            const std::uint64_t take = std::min(kChunkBeams - fill, n - done);
            plan.groups.push_back({done, done + take, i});
            done += take;
            fill += take;
        }
    }
    if (plan.groups.size() > chunk_first) plan.chunks.push_back({chunk_first, plan.groups.size()});

    // Each spreading sensor's region: its main scan, then its window.
    std::vector<std::optional<std::uint64_t>> main_start(sensors.size());
    std::uint64_t m = 0;
    for (std::uint64_t i = 0; i < sensors.size(); ++i) {
        if (!sensors[i].hz) continue;
        main_start[i] = m;
        // These regions must match the ones LidarScanState::build lays out, so a change to sizes
        // or order there has to be made here too.
        m += window_records(*providers[i], *sensors[i].hz, timestep) * sensors[i].stride() +
             (ranges[i].second - ranges[i].first);
    }
    if (sensors.empty()) return plan;
    // The leading entry gives each list one more element than there are groups, so group g ends at
    // entry g + 1.
    plan.acc_bounds.push_back(0);
    plan.acc_owner.push_back(std::nullopt);
    plan.out_bounds.push_back(0);
    for (const BeamGroup& g : plan.groups) {
        const RaycastSensor& s = sensors[g.sensor];
        const BeamProvider& p = *providers[g.sensor];
        if (s.hz) {
            if (!main_start[g.sensor]) vorrik_utils::panic("hz sensor must have acc main start");
            // Beam numbers restart at 0 for each sensor, so the region start is added: stride 4,
            // end 50 and start 100 give 300.
            plan.acc_bounds.push_back(s.stride() * g.end + *main_start[g.sensor]);
            plan.acc_owner.push_back(g.sensor);
            // Repeating the last bound gives this group an empty slice of the direct output. The
            // other branch does the same for the buffer.
            plan.out_bounds.push_back(plan.out_bounds.back());
        } else {
            const std::uint64_t beams = std::min(p.beams_per_phase_step() * p.phase_step_count(), g.end);
            plan.out_bounds.push_back(s.stride() * beams + ranges[g.sensor].first);
            plan.acc_bounds.push_back(plan.acc_bounds.back());
            plan.acc_owner.push_back(plan.acc_owner.back());
        }
    }
    return plan;
}

}  // namespace rararerud_sensors::low::lidar
