/*
 * Copies the camera poses stored in one world into float rows supplied by the caller, seven floats
 * per camera, either for all cameras or for a single one. Both writers check the row length before
 * the first float is written.
 */
#include "rararerud_per_world_kernels/camera_poses.hpp"

#include "put_floats.hpp"

#include <rararerud/plugins/camera.hpp>
#include <vorrik_utils/check.hpp>

namespace rararerud_py::kernels {
namespace {

using rararerud::plugins::camera::CameraData;
using rararerud::plugins::camera::CameraPose;

void put(const CameraPose& pose, float* out) { put_pose(out, pose.position, pose.rotation); }

}  // namespace

void write_camera_poses(const rararerud_core::data::InstanceState& world, std::span<float> row) {
    const auto& poses = world.components.get<CameraData>().poses;
    vorrik_utils::check::eq(row.size(), poses.size() * 7);
    // Camera c starts at float 7 * c, so camera 2 fills floats 14 to 20.
    for (std::size_t c = 0; c < poses.size(); ++c) put(poses[c], row.data() + 7 * c);
}

void write_camera_pose(const rararerud_core::data::InstanceState& world, std::uint64_t camera, std::span<float> row) {
    vorrik_utils::check::eq(row.size(), std::size_t{7});
    put(vorrik_utils::check::at(world.components.get<CameraData>().poses, camera), row.data());
}

}  // namespace rararerud_py::kernels
