#pragma once

// The timed result of planning: time-stamped joint configurations with linear
// motion between them. A plain value with no reference to the model.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace motion_planner {

struct TrajectoryPoint {
    std::vector<float> positions;
    float time = 0.0f;
};

class JointTrajectory {
public:
    /// At least two points with strictly increasing times, else `Panic`.
    explicit JointTrajectory(std::vector<std::pair<float, std::vector<float>>> points);

    const std::vector<TrajectoryPoint>& points() const { return points_; }
    std::size_t dim() const { return points_.empty() ? 0 : points_.front().positions.size(); }
    float duration() const { return points_.back().time - points_.front().time; }
    std::vector<std::vector<float>> point_positions() const;

    /// The segment joining points k and k + 1 that holds `t` (clamped into
    /// the trajectory), and the fraction along it.
    std::pair<std::size_t, float> find_segment(float t) const;
    void position_at(float t, std::span<float> out) const;
    void velocity_at(float t, std::span<float> out) const;

    std::vector<std::vector<float>> sample_positions(std::uint64_t max_points, float sample_dt) const;
    std::pair<std::vector<std::vector<float>>, std::vector<std::vector<float>>> sample_positions_and_velocities(
        std::uint64_t max_points, float sample_dt) const;

private:
    std::vector<TrajectoryPoint> points_;
};

}  // namespace motion_planner
