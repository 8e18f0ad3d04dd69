#pragma once

// The error of every planner operation; planning outcomes that are not errors
// (collisions, no path) are statuses, not errors.

#include <vorrik_utils/error.hpp>

#include <cstdint>
#include <span>
#include <string>

namespace motion_planner {

class CollisionCheckerError : public vorrik_utils::Error {
public:
    enum class Case : std::uint8_t {
        ChainModelMismatch,
        SnapshotDofLengthMismatch,
        DofLengthMismatch,
        NonFiniteDof,
        InvalidMotionResolution,
        StateMismatch,
        UnknownBodyName,
    };

    static CollisionCheckerError chain_model_mismatch();
    static CollisionCheckerError snapshot_dof_length_mismatch(std::size_t expected, std::size_t got);
    static CollisionCheckerError dof_length_mismatch(std::size_t expected, std::size_t got);
    static CollisionCheckerError non_finite_dof(std::size_t index, float value);
    static CollisionCheckerError invalid_motion_resolution(float value);
    static CollisionCheckerError state_mismatch();
    static CollisionCheckerError unknown_body_name(const std::string& name);

    Case kind() const { return case_; }

private:
    CollisionCheckerError(Case c, const std::string& text) : vorrik_utils::Error(text), case_(c) {}
    Case case_;
};

/// Throws `non_finite_dof` naming the first coordinate of `q` that is not finite.
void check_finite_dofs(std::span<const float> q);

}  // namespace motion_planner
