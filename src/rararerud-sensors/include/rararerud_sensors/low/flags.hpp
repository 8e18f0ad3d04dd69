#pragma once

#include <cstdint>

namespace rararerud_sensors::low {

/// What must be up to date before a batch computes its values (a bit set).
using PrevComputeFlags = std::uint8_t;

inline constexpr PrevComputeFlags INVERSE_DYNAMICS = 1;
inline constexpr PrevComputeFlags FRAME_TRANSFORMS = 2;
inline constexpr PrevComputeFlags FRAME_LOCAL_VELS = 4;
inline constexpr PrevComputeFlags FRAME_GLOBAL_VELS = 8;
inline constexpr PrevComputeFlags CONTACT_FORCES = 16;

/// The stage that evaluates a batch.
enum class SensorStage : std::uint8_t { Kinematics = 0, Dynamics = 1, Raycast = 2 };

}  // namespace rararerud_sensors::low
