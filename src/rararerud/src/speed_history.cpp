/*
 * Keeps two snapshots of absolute DOF speeds and compares a later speed with the older usable one.
 * Snapshots must be recorded before a step changes the velocities, and queries use the same step
 * numbering. A query returns nothing when no earlier snapshot exists.
 */
#include "speed_history.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rararerud::simulator {

namespace {

constexpr float kGrowth = 1000.0f;
constexpr float kSlow = 0.1f;

}  // namespace

void SpeedHistory::before_step(std::span<const float> velocities, std::uint32_t step) {
    const bool first = newer.speeds.empty() && velocities.size() > 0;
    // The second test keeps a retried step 8 from pushing out the snapshot of step 0.
    if (!first && (step % kEvery != 0 || step == newer.step)) return;
    std::swap(older, newer);
    newer.speeds.resize(velocities.size());
    std::transform(velocities.begin(), velocities.end(), newer.speeds.begin(), [](float v) { return std::abs(v); });
    newer.step = step;
}

std::optional<SpeedHistory::Growth> SpeedHistory::blown_up(std::size_t dof, float speed, std::uint32_t step) const {
    // A keyframe can turn the step number back, so a snapshot counts only if its step is earlier.
    const Snapshot& oldest = dof < older.speeds.size() && older.step < step ? older : newer;
    if (dof >= oldest.speeds.size() || oldest.step >= step) return std::nullopt;
    const float from = oldest.speeds[dof];
    const float to = std::abs(speed);
    // The negation also rejects NaN speeds.
    if (!(to >= kGrowth * std::max(from, kSlow))) return std::nullopt;
    return Growth{from, to, step - oldest.step};
}

std::optional<std::pair<std::size_t, SpeedHistory::Growth>> SpeedHistory::worst_blow_up(std::span<const float> velocities,
                                                                                         std::uint32_t step) const {
    std::optional<std::pair<std::size_t, Growth>> worst;
    // The floor avoids dividing by zero for a DOF that was at rest.
    const auto ratio = [](const Growth& g) { return g.to / std::max(g.from, kSlow); };
    for (std::size_t dof = 0; dof < velocities.size(); ++dof) {
        const std::optional<Growth> grown = blown_up(dof, velocities[dof], step);
        if (grown && (!worst || ratio(*grown) > ratio(worst->second))) worst.emplace(dof, *grown);
    }
    return worst;
}

}  // namespace rararerud::simulator
