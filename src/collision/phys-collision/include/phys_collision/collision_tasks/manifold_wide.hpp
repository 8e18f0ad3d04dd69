#pragma once

// The four-lane result of a pair tester: per lane up to four slots sharing one
// normal, in the batch's canonical order (see convex_contact_manifold.hpp).

#include "lanes/vec3x4.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>

namespace phys_collision::collision_tasks {

struct CandidateScalar;

/// A reference face: candidate (u, v) lies at origin + u·axis_u + v·axis_v.
struct FaceFrame {
    Eigen::Vector3f origin = Eigen::Vector3f::Zero();
    Eigen::Vector3f axis_u = Eigen::Vector3f::UnitX();
    Eigen::Vector3f axis_v = Eigen::Vector3f::UnitZ();

    Eigen::Vector3f point(float u, float v) const { return origin + axis_u * u + axis_v * v; }
};

/// Carries face-frame points into offsets from shape A.
struct Pose {
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
};

/// A tester's result for four pairs.
struct Convex4ContactManifoldWide {
    std::array<lanes::Vec3x4, 4> offsets{};
    std::array<lanes::F32x4, 4> depths{};
    std::array<lanes::U32x4, 4> feature_ids{};
    std::array<lanes::Mask4, 4> flags{};
    lanes::Vec3x4 normal{lanes::F32x4::splat(1.0f), lanes::F32x4(), lanes::F32x4()};

    void clear_flags() { flags = {}; }

    /// Writes one slot on all four lanes.
    void write_slot(std::size_t slot, const lanes::Vec3x4& offset, lanes::F32x4 depth, lanes::U32x4 feature_id,
                    lanes::Mask4 flag) {
        offsets[slot] = offset;
        depths[slot] = depth;
        feature_ids[slot] = feature_id;
        flags[slot] = flag;
    }

    /// Writes one candidate into `slot` of `lane`; both must be below 4.
    void write_slot_with_candidate_scalar(const CandidateScalar& candidate, std::size_t lane, std::size_t slot,
                                          const FaceFrame& frame, const Pose& pose);
};

}  // namespace phys_collision::collision_tasks
