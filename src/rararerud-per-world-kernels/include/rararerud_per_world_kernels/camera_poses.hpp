#pragma once

// One world's camera poses as rows [x, y, z, qx, qy, qz, qw].

#include <rararerud_core/data/instance_state.hpp>

#include <cstdint>
#include <span>

namespace rararerud_py::kernels {

/// Every camera of the world in order; the row holds 7 floats per camera.
void write_camera_poses(const rararerud_core::data::InstanceState& world, std::span<float> row);

/// One camera; the row holds 7 floats.
void write_camera_pose(const rararerud_core::data::InstanceState& world, std::uint64_t camera, std::span<float> row);

}  // namespace rararerud_py::kernels
