#pragma once

// Boxes and poses as the broad phase sees them: per collider a local bound
// (margin included) and a world bound, each either a box or, for an infinite
// plane, something without extent.

#include "lanes/f32x4.hpp"
#include "phys_geom/aabb3.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstddef>
#include <optional>
#include <variant>

namespace rararerud_broadphase::broad_phase {

using phys_geom::aabb3::Aabb3;

/// A placement worked with: rotation (body axes as columns) and position.
struct Frame {
    Eigen::Matrix3f rotation = Eigen::Matrix3f::Identity();
    Eigen::Vector3f position = Eigen::Vector3f::Zero();
};

/// A world pose as kept per collider: unit quaternion (x, y, z, w) and position.
struct Pose {
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Eigen::Vector3f position = Eigen::Vector3f::Zero();

    static Pose from(const Frame& frame) {
        const Eigen::Quaternionf q(frame.rotation);
        return {{q.x(), q.y(), q.z(), q.w()}, frame.position};
    }
    Eigen::Matrix3f rotation_matrix() const {
        return Eigen::Quaternionf(rotation[3], rotation[0], rotation[1], rotation[2]).toRotationMatrix();
    }
};

/// A collider without a finite box, with its broad-phase margin.
struct InfiniteLocalBound {
    float margin = 0.0f;
};

/// A collider's box in its own frame grown by its margin, or `InfiniteLocalBound`.
using ColliderLocalBound = std::variant<Aabb3, InfiniteLocalBound>;

/// A collider's world box, or for an infinite collider its world pose.
using ColliderWorldBound = std::variant<Aabb3, Pose>;

static_assert(sizeof(Aabb3) == 6 * sizeof(float) && offsetof(Aabb3, max) == 3 * sizeof(float),
              "overlaps reads a box as six packed floats");

/// Strict overlap on all three axes: touching boxes do not overlap and a NaN
/// comparison fails. Evaluated without branches, its outcome being hard to
/// predict, and in lanes: the walk tests boxes at every step. Each box is
/// read as its first four and its last four floats, so nothing past it.
inline bool overlaps(const Aabb3& a, const Aabb3& b) {
    const lanes::F32x4 a_min = lanes::F32x4::load(a.min.data());
    const lanes::F32x4 b_min = lanes::F32x4::load(b.min.data());
    const lanes::F32x4 a_max = lanes::drop_first_lane(lanes::F32x4::load(a.min.data() + 2));
    const lanes::F32x4 b_max = lanes::drop_first_lane(lanes::F32x4::load(b.min.data() + 2));
    // Lane 3 compares a max with a max: not an axis.
    return (((a_min < b_max) & (b_min < a_max)).bitmask() & 0b111) == 0b111;
}

/// Unions `box` into `target`; the first box to reach an absent target becomes it.
[[gnu::always_inline]] inline void union_into(std::optional<Aabb3>& target, const Aabb3& box) {
    if (target) {
        target->min = target->min.cwiseMin(box.min);
        target->max = target->max.cwiseMax(box.max);
    } else {
        target.emplace(box);
    }
}

/// The box of a finite world bound, or nullptr.
inline const Aabb3* finite_box(const ColliderWorldBound& bound) { return std::get_if<Aabb3>(&bound); }

/// Signed height above the plane (unit normal `normal`, offset `offset` =
/// normal · point on plane) of the lowest point of `box` along the normal.
inline float height_above_plane(const Aabb3& box, const Eigen::Vector3f& normal, float offset) {
    float h = 0.0f;
    for (int k = 0; k < 3; ++k) h += normal[k] * (normal[k] < 0.0f ? box.max[k] : box.min[k]);
    return h - offset;
}

}  // namespace rararerud_broadphase::broad_phase
