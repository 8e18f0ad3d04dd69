/*
 * Stores waypoints of equal dimension back to back in one flat array, with operations to remove a
 * run of them and to measure the path's length.
 */
#include "motion_planner/path.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

namespace motion_planner {

JointPath::JointPath(const std::vector<std::vector<float>>& waypoints) {
    // An empty list returns early, before front() could be read.
    if (waypoints.empty()) return;
    dim_ = waypoints.front().size();
    if (dim_ == 0) vorrik_utils::panic("non-empty JointPath requires dim > 0");
    data_.reserve(dim_ * waypoints.size());
    for (const auto& w : waypoints) {
        if (w.size() != dim_) vorrik_utils::panic("all JointPath waypoints must have the same dimensionality");
        data_.insert(data_.end(), w.begin(), w.end());
    }
}

// Removes the half-open range [first, last): erase(1, 3) drops waypoints 1 and 2, and first ==
// last removes nothing.
void JointPath::erase(std::size_t first, std::size_t last) {
    vorrik_utils::check::that(first <= last && last <= size(), "first <= last <= size");
    data_.erase(data_.begin() + static_cast<std::ptrdiff_t>(first * dim_),
                data_.begin() + static_cast<std::ptrdiff_t>(last * dim_));
}

float JointPath::length(const JointSpace& space) const {
    if (dim_ == 0 || size() < 2) return 0.0f;
    float sum = -0.0f;
    for (std::size_t i = 0; i + 1 < size(); ++i) sum += space.distance(waypoint(i), waypoint(i + 1));
    return sum;
}

}  // namespace motion_planner
