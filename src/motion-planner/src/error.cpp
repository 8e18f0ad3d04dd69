/*
 * Builds the errors that the planner's precondition checks throw, pairing each with a Case that
 * callers can branch on and a readable message. The factories only return the error, and the
 * calling code throws it. check_finite_dofs is the one function here that throws by itself.
 */
#include "motion_planner/error.hpp"

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <cmath>

namespace motion_planner {

CollisionCheckerError CollisionCheckerError::chain_model_mismatch() {
    return {Case::ChainModelMismatch, "link chain belongs to a different model"};
}

// Counts the whole scene's positions, unlike dof_length_mismatch, which counts the chain's own.
CollisionCheckerError CollisionCheckerError::snapshot_dof_length_mismatch(std::size_t expected, std::size_t got) {
    return {Case::SnapshotDofLengthMismatch,
            fmt::format("snapshot dof position length mismatch: expected {}, got {}", expected, got)};
}

CollisionCheckerError CollisionCheckerError::dof_length_mismatch(std::size_t expected, std::size_t got) {
    return {Case::DofLengthMismatch,
            fmt::format("chain dof position length mismatch: expected {}, got {}", expected, got)};
}

CollisionCheckerError CollisionCheckerError::non_finite_dof(std::size_t index, float value) {
    return {Case::NonFiniteDof, fmt::format("chain dof position at index {} is not finite: {}", index,
                                            vorrik_utils::format::display_f32(value))};
}

CollisionCheckerError CollisionCheckerError::invalid_motion_resolution(float value) {
    return {Case::InvalidMotionResolution, fmt::format("motion resolution must be finite and positive: {}",
                                                       vorrik_utils::format::display_f32(value))};
}

CollisionCheckerError CollisionCheckerError::state_mismatch() {
    return {Case::StateMismatch, "collision state belongs to a different model shape"};
}

CollisionCheckerError CollisionCheckerError::unknown_body_name(const std::string& name) {
    return {Case::UnknownBodyName, fmt::format("unknown body name for collision exclusion: {}", name)};
}

// Stops at the first NaN or infinity, so {0, NaN, inf} reports index 1. An empty span passes, and
// the length has to be checked separately, as check_motion does.
void check_finite_dofs(std::span<const float> q) {
    for (std::size_t i = 0; i < q.size(); ++i) {
        if (!std::isfinite(q[i])) throw CollisionCheckerError::non_finite_dof(i, q[i]);
    }
}

}  // namespace motion_planner
