#pragma once

// Which actuators drive the joints of each body.

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rararerud_actuator::body_map {

struct Body2Actuators {
    std::vector<std::uint64_t> indices;
    /// Body index → (start, count) into `indices`.
    std::unordered_map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> body_ranges;
};

class Body2ActuatorBuilder {
public:
    void add(std::uint64_t body, std::uint64_t actuator) { bodies_[body].push_back(actuator); }
    Body2Actuators finish() &&;

private:
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> bodies_;
};

}  // namespace rararerud_actuator::body_map
