/*
 * Derives world poses and velocities of sensor frames from the links that carry them. Poses and
 * local velocities come straight from link data, and global velocities are made from those two
 * results, so they must be computed last. Output spans are sized by the caller and a wrong length
 * panics.
 */
#include "rararerud_sensors/low/frame.hpp"

#include <vorrik_utils/error.hpp>

namespace rararerud_sensors::low {

namespace {

void check_len(std::size_t out, std::size_t n) {
    if (out != n) vorrik_utils::panic("assertion `left == right` failed\n  left: {}\n right: {}", out, n);
}

}  // namespace

// Shared by the frame code and the batches, so the inversion of the rotation is kept in one place.
RigidTransform link_world_transform(const rararerud_core::data::kinematics::GlobalTransforms& global, std::uint64_t link) {
    // A Plücker transform maps world into link coordinates: its pose is (Eᵀ, r).
    const auto& x = global.transforms.at(link);
    return {x.rotation.transpose(), x.translation};
}

void compute_frame_transforms(std::span<const SensorFrameDef> frames,
                              const rararerud_core::data::kinematics::GlobalTransforms& global,
                              std::span<RigidTransform> out) {
    check_len(out.size(), frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const RigidTransform link = link_world_transform(global, frames[k].link);
        // Applies the frame's fixed offset first, then the link pose. For a link at (1, 0, 0)
        // turned 90 degrees about z, an offset of (1, 0, 0) becomes (0, 1, 0) and lands at (1, 1,
        // 0).
        out[k] = {link.rotation * frames[k].rotation, link.rotation * frames[k].translation + link.translation};
    }
}

void compute_frame_local_vels(std::span<const SensorFrameDef> frames,
                              const rararerud_core::data::kinematics::LinkKinematics& kinematics,
                              std::span<FrameVelocity> out) {
    check_len(out.size(), frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const auto& v = kinematics.velocities.at(frames[k].link);
        const Eigen::Matrix3f rt = frames[k].rotation.transpose();
        // The velocity is taken at the frame's origin before being turned into frame axes: a spin
        // of (0, 0, 2) at offset (1, 0, 0) adds (0, 2, 0).
        out[k] = {rt * v.angular, rt * (v.linear + v.angular.cross(frames[k].translation))};
    }
}

void compute_frame_global_vels(std::span<const FrameVelocity> local_vels, std::span<const RigidTransform> transforms,
                               std::span<FrameVelocity> out, std::size_t n) {
    // Only the output length is checked. Both inputs must hold at least n entries, in the same
    // frame order.
    check_len(out.size(), n);
    for (std::size_t k = 0; k < n; ++k) {
        const Eigen::Matrix3f& r = transforms[k].rotation;
        out[k] = {r * local_vels[k].angular, r * local_vels[k].linear};
    }
}

}  // namespace rararerud_sensors::low
