#pragma once

// A joint path: waypoints stored one after another in one flat buffer.

#include "motion_planner/state_space.hpp"

#include <span>
#include <vector>

namespace motion_planner {

class JointPath {
public:
    JointPath() = default;
    /// `Panic` when a waypoint's length differs from the first one's, or
    /// the first one of a non-empty list is empty.
    explicit JointPath(const std::vector<std::vector<float>>& waypoints);

    std::size_t dim() const { return dim_; }
    std::size_t size() const { return dim_ == 0 ? 0 : data_.size() / dim_; }
    std::span<const float> waypoint(std::size_t i) const { return {data_.data() + i * dim_, dim_}; }
    const std::vector<float>& data() const { return data_; }
    /// Drops waypoints [first, last); later ones move up.
    void erase(std::size_t first, std::size_t last);
    float length(const JointSpace& space) const;

    friend bool operator==(const JointPath&, const JointPath&) = default;

private:
    std::vector<float> data_;
    std::size_t dim_ = 0;
};

}  // namespace motion_planner
