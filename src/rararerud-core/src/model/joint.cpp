/*
 * Checks that every ball joint's part of a position list is a unit quaternion. A list too short
 * for a ball joint throws, while a bad quaternion is returned as text, the first one found ending
 * the search. Other joint kinds are skipped, so their values are not looked at here.
 */
#include "rararerud_core/model/joint.hpp"

#include "rararerud_core/index_error.hpp"

#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

#include <cmath>

namespace rararerud_core::model::joint {

std::optional<std::string> JointSet::valid_dof_pos(std::span<const float> dof_pos) const {
    for (const LowJoint& joint : joints) {
        if (joint.kind != kBall) continue;
        const std::uint64_t start = joint.dof_pos_index;
        if (start > dof_pos.size() || dof_pos.size() - start < 4) {
            throw IndexError(fmt::format("dof pos list of length {} is too short for the ball joint at index {}",
                                         dof_pos.size(), start));
        }
        const std::span<const float> q = dof_pos.subspan(start, 4);
        const float norm = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // A NaN norm would compare false against the tolerance, so finiteness has to be tested
        // separately.
        if (!std::isfinite(norm) || std::abs(norm - 1.0f) > 1e-4f) {
            return fmt::format("The dof pos at index {} is invalid: {}, it should be a normalized quaternion.", start,
                               vorrik_utils::format::list(q, vorrik_utils::format::debug_f32));
        }
    }
    return std::nullopt;
}

}  // namespace rararerud_core::model::joint
