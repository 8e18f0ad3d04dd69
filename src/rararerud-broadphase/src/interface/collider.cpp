#include "rararerud_broadphase/interface/collider.hpp"

#include "vorrik_utils/check.hpp"

#include "lanes/f32x4.hpp"

#include <Eigen/Geometry>

namespace rararerud_broadphase::interface::collider {

std::uint64_t owner_node(const rararerud_core::model::scene::LowPhyScene& scene, std::uint64_t c) {
    const auto& parent = vorrik_utils::check::at(scene.colliders, c).parent;
    using Kind = rararerud_core::model::collider::ColliderParent::Kind;
    return parent.kind == Kind::Link ? parent.index : scene.links.size() + parent.index;
}

namespace {

using lanes::F32x4;

/// Column `k` of `m` in lanes 0 … 2.
F32x4 column(const Eigen::Matrix3f& m, int k) { return F32x4::from_lanes(m(0, k), m(1, k), m(2, k), 0.0f); }

/// m · v with the sums grouped as m₀v₀ + (m₁v₁ + m₂v₂): the grouping of the
/// matrix products these bounds were first defined with, kept so that the
/// boxes stay the same to the bit.
F32x4 times(const F32x4 (&m)[3], float v0, float v1, float v2) {
    return m[0] * F32x4::splat(v0) + (m[1] * F32x4::splat(v1) + m[2] * F32x4::splat(v2));
}

}  // namespace

ColliderWorldBound ColliderQuerier::world_bound_at(std::uint64_t i, const Frame& owner) const {
    const ColliderLocalBound& local = vorrik_utils::check::at(local_bounds, i);
    const Frame converted = local_frames.empty()
                                ? Frame{scene.colliders[i].rotation.toRotationMatrix(), scene.colliders[i].translation}
                                : Frame{};
    const Frame& placed = local_frames.empty() ? converted : local_frames[i];
    const Eigen::Matrix3f& own = placed.rotation;
    const Eigen::Vector3f& translation = placed.position;
    const Aabb3* box = std::get_if<Aabb3>(&local);
    if (box == nullptr) {
        return broad_phase::Pose::from({owner.rotation * own, owner.position + owner.rotation * translation});
    }
    // The box around the oriented local box: per world axis the sum of
    // |rotation entry| times the local half extents. Each lane is one world
    // axis.
    const F32x4 o[3] = {column(owner.rotation, 0), column(owner.rotation, 1), column(owner.rotation, 2)};
    const F32x4 w[3] = {times(o, own(0, 0), own(1, 0), own(2, 0)), times(o, own(0, 1), own(1, 1), own(2, 1)),
                        times(o, own(0, 2), own(1, 2), own(2, 2))};
    const F32x4 position = F32x4::from_lanes(owner.position.x(), owner.position.y(), owner.position.z(), 0.0f) +
                           times(o, translation.x(), translation.y(), translation.z());
    const Eigen::Vector3f mid = (box->min + box->max) * 0.5f;
    const Eigen::Vector3f extent = (box->max - box->min) * 0.5f;
    const F32x4 center = position + times(w, mid.x(), mid.y(), mid.z());
    const F32x4 abs_w[3] = {lanes::abs(w[0]), lanes::abs(w[1]), lanes::abs(w[2])};
    const F32x4 half = times(abs_w, extent.x(), extent.y(), extent.z());
    const std::array<float, 4> lo = (center - half).to_array();
    const std::array<float, 4> hi = (center + half).to_array();
    return Aabb3{{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
}

}  // namespace rararerud_broadphase::interface::collider
