/*
 * Flattens the per-body actuator lists into one index array, each body keeping its start and
 * count.
 */
#include "rararerud_actuator/body_map.hpp"

namespace rararerud_actuator::body_map {

Body2Actuators Body2ActuatorBuilder::finish() && {
    Body2Actuators out;
    for (auto& [body, actuators] : bodies_) {
        // The start must be taken before the insert: lists of 2 and 3 entries give (0, 2) and (2,
        // 3).
        out.body_ranges[body] = {out.indices.size(), actuators.size()};
        out.indices.insert(out.indices.end(), actuators.begin(), actuators.end());
    }
    return out;
}

}  // namespace rararerud_actuator::body_map
