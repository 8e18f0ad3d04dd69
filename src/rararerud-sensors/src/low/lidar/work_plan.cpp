#include "rararerud_sensors/low/lidar/work_plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rararerud_sensors::low::lidar {

std::uint64_t phase_steps_per_step(std::uint64_t phase_steps, float hz, float timestep) {
    const float period = 1.0f / hz;
    if (!(period > 0.0f)) return phase_steps;
    const float k = std::ceil(static_cast<float>(phase_steps) / period * timestep);
    if (!(k > 0.0f)) return 0;
    if (k >= 18446744073709551615.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(k);
}

WorkPlan WorkPlan::build(const std::vector<PlannedSensor>& sensors, float timestep) {
    WorkPlan plan;
    std::uint64_t fill = 0;
    std::uint64_t chunk_first = 0;
    for (std::uint64_t i = 0; i < sensors.size(); ++i) {
        const PlannedSensor& s = sensors[i];
        std::uint64_t n = s.beam_count;
        if (s.hz) {
            if (!(*s.hz > 0.0f)) continue;
            const std::uint64_t k = phase_steps_per_step(s.phase_step_count, *s.hz, timestep);
            n = k > std::numeric_limits<std::uint64_t>::max() / s.beams_per_phase_step
                    ? std::numeric_limits<std::uint64_t>::max()
                    : s.beams_per_phase_step * k;
        }
        for (std::uint64_t done = 0; done < n;) {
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
    return plan;
}

}  // namespace rararerud_sensors::low::lidar
