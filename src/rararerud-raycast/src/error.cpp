/*
 * Builds the error a cast raises when the state holds no kept broad-phase workspace.
 */
#include "rararerud_raycast/error.hpp"

namespace rararerud_raycast {

RaycastError::RaycastError()
    : vorrik_utils::Error(
          "immediate raycast requires BroadPhaseModel::report_flags.workspace = true and a completed BroadPhase "
          "stage") {}

}  // namespace rararerud_raycast
