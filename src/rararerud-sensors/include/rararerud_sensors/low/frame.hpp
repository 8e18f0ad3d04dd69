#pragma once

// Sensor frames: poses fixed to low-level links, and their per-step world
// poses and velocities.

#include <rararerud_core/data/kinematics.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <span>
#include <vector>

namespace rararerud_sensors::low {

/// A frame fixed to a low-level link (link 0 for the world).
struct SensorFrameDef {
    /// Orientation relative to the link: a point x in frame axes is rotation·x in link axes.
    Eigen::Matrix3f rotation = Eigen::Matrix3f::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
    std::uint64_t link = 0;
};

/// Where a site-type sensor sits.
struct SensorLocation {
    enum Kind : std::uint8_t { Link = 0, Frame = 1 };
    Kind kind = Link;
    std::uint64_t index = 0;
};

/// The axes a frame sensor reports in.
struct SensorReference {
    enum Kind : std::uint8_t { World = 0, Local = 1, Frame = 2 };
    Kind kind = World;
    std::uint64_t index = 0;
};

/// A world pose: x in frame coordinates is rotation·x + translation in world coordinates.
struct RigidTransform {
    Eigen::Matrix3f rotation = Eigen::Matrix3f::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
};

/// Angular then linear velocity at a frame's origin.
struct FrameVelocity {
    Eigen::Vector3f angular = Eigen::Vector3f::Zero();
    Eigen::Vector3f linear = Eigen::Vector3f::Zero();
};

/// Per-thread step scratch: entry k belongs to sensor frame k.
struct SensorFrameKinematics {
    std::vector<RigidTransform> transforms;
    /// In the frame's own axes.
    std::vector<FrameVelocity> local_vels;
    /// In world axes.
    std::vector<FrameVelocity> global_vels;
};

/// The world pose of low-level link `link`.
RigidTransform link_world_transform(const rararerud_core::data::kinematics::GlobalTransforms& global, std::uint64_t link);

void compute_frame_transforms(std::span<const SensorFrameDef> frames,
                              const rararerud_core::data::kinematics::GlobalTransforms& global,
                              std::span<RigidTransform> out);
void compute_frame_local_vels(std::span<const SensorFrameDef> frames,
                              const rararerud_core::data::kinematics::LinkKinematics& kinematics,
                              std::span<FrameVelocity> out);
void compute_frame_global_vels(std::span<const FrameVelocity> local_vels, std::span<const RigidTransform> transforms,
                               std::span<FrameVelocity> out, std::size_t n);

}  // namespace rararerud_sensors::low
