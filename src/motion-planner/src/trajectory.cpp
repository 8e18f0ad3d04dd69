/*
 * Holds timed joint positions and evaluates them as straight lines between neighbouring points.
 * The constructor establishes at least two points with strictly increasing times, and find_segment
 * relies on that to turn a time into a segment and a fraction for position_at and velocity_at. The
 * sampling methods spread evenly spaced times over the whole duration and call those two for each.
 */
#include "motion_planner/trajectory.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace motion_planner {

namespace {

constexpr float kMinDuration = 1.1920929e-7f;

void check_sample_dt(float sample_dt) {
    // The negated comparison also catches NaN; infinity needs the separate test.
    if (!(sample_dt > 0.0f) || !std::isfinite(sample_dt)) vorrik_utils::panic("sample_dt must be finite and positive");
}

}  // namespace

JointTrajectory::JointTrajectory(std::vector<std::pair<float, std::vector<float>>> points) {
    if (points.size() < 2) vorrik_utils::panic("trajectory must have at least two points");
    points_.reserve(points.size());
    for (auto& [time, positions] : points) {
        // Written as a negation so that a NaN time is refused too.
        if (!points_.empty() && !(time > points_.back().time)) {
            vorrik_utils::panic("time stamps must be strictly increasing");
        }
        // Positions are moved out of the argument, while time is compared with the point stored
        // just before.
        points_.push_back({std::move(positions), time});
    }
}

std::vector<std::vector<float>> JointTrajectory::point_positions() const {
    std::vector<std::vector<float>> out;
    out.reserve(points_.size());
    for (const auto& p : points_) out.push_back(p.positions);
    return out;
}

std::pair<std::size_t, float> JointTrajectory::find_segment(float t) const {
    const float t0 = points_.front().time;
    const float tn = points_.back().time;
    // Times outside the trajectory are clamped, so evaluation holds the first or last position
    // instead of extrapolating.
    if (t < t0) t = t0;
    if (t > tn) t = tn;
    std::size_t lo = 0;
    // Indexes segments, not points; the subtraction cannot wrap because there are at least two
    // points.
    std::size_t hi = points_.size() - 2;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        // A time equal to an inner point belongs to the segment that ends there. With points at 0,
        // 1 and 2, t = 1 yields segment 0 with fraction 1.
        if (t > points_[mid + 1].time) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const float span = points_[lo + 1].time - points_[lo].time;
    return {lo, span > 0.0f ? (t - points_[lo].time) / span : 0.0f};
}

void JointTrajectory::position_at(float t, std::span<float> out) const {
    const auto [k, alpha] = find_segment(t);
    const auto& a = points_[k].positions;
    const auto& b = points_[k + 1].positions;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The checked access stops an output span longer than the stored positions.
        const float pa = vorrik_utils::check::at(a, i);
        out[i] = pa + (vorrik_utils::check::at(b, i) - pa) * alpha;
    }
}

void JointTrajectory::velocity_at(float t, std::span<float> out) const {
    const std::size_t k = find_segment(t).first;
    const float span = points_[k + 1].time - points_[k].time;
    if (!(span > 0.0f)) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    const auto& a = points_[k].positions;
    const auto& b = points_[k + 1].positions;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Velocity is constant over a segment and jumps at the points; exactly at an inner point
        // it is that of the incoming segment.
        out[i] = (vorrik_utils::check::at(b, i) - vorrik_utils::check::at(a, i)) / span;
    }
}

std::vector<std::vector<float>> JointTrajectory::sample_positions(std::uint64_t max_points, float sample_dt) const {
    check_sample_dt(sample_dt);
    // Handled apart because zero intervals would make the loop below return the end point instead
    // of the start.
    if (max_points == 1) return {points_.front().positions};
    if (max_points == 0) vorrik_utils::panic("max_points must be positive");
    const float d = duration();
    if (d <= kMinDuration) return {points_.front().positions, points_.back().positions};

    // Saturating float-to-count conversion.
    const double ratio = std::ceil(static_cast<double>(d) / static_cast<double>(sample_dt));
    // Converting a double of 2^64 or more to this integer type is undefined, so such ratios are
    // capped first.
    const std::uint64_t wanted = ratio >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                                                 : static_cast<std::uint64_t>(ratio);
    // The point limit takes priority over sample_dt. For 1 s at 0.3 s, four intervals are wanted,
    // giving five samples 0.25 s apart; with max_points 3 only two intervals remain, 0.5 s apart.
    const std::uint64_t intervals = std::min(std::max<std::uint64_t>(wanted, 1), max_points - 1);
    std::vector<std::vector<float>> out;
    out.reserve(intervals + 1);
    const float t0 = points_.front().time;
    for (std::uint64_t w = 0; w <= intervals; ++w) {
        // The last sample takes the stored end time, so rounding cannot make it miss the final
        // point.
        const float t = w == intervals ? points_.back().time
                                       : t0 + static_cast<float>(w) / static_cast<float>(intervals) * d;
        std::vector<float> sample(dim());
        position_at(t, sample);
        out.push_back(std::move(sample));
    }
    return out;
}

std::pair<std::vector<std::vector<float>>, std::vector<std::vector<float>>>
JointTrajectory::sample_positions_and_velocities(std::uint64_t max_points, float sample_dt) const {
    check_sample_dt(sample_dt);
    if (max_points == 0) vorrik_utils::panic("max_points must be positive");
    auto positions = sample_positions(max_points, sample_dt);
    const std::size_t count = positions.size();
    // Rebuilds the interval count from the number of positions, so that velocities use the same
    // spacing; the lower limit of 1 avoids a zero divisor.
    const float e = static_cast<float>(std::max<std::size_t>(count - 1, 1));
    const float t0 = points_.front().time;
    const float d = duration();
    std::vector<std::vector<float>> velocities;
    velocities.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float t = i + 1 == count ? points_.back().time : t0 + static_cast<float>(i) / e * d;
        std::vector<float> v(dim());
        velocity_at(t, v);
        velocities.push_back(std::move(v));
    }
    return {std::move(positions), std::move(velocities)};
}

}  // namespace motion_planner
