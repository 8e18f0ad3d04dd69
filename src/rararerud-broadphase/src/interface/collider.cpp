#include "rararerud_broadphase/interface/collider.hpp"

#include "vorrik_utils/check.hpp"

#include <Eigen/Geometry>

namespace rararerud_broadphase::interface::collider {

std::uint64_t owner_node(const rararerud_core::model::scene::LowPhyScene& scene, std::uint64_t c) {
    const auto& parent = vorrik_utils::check::at(scene.colliders, c).parent;
    using Kind = rararerud_core::model::collider::ColliderParent::Kind;
    return parent.kind == Kind::Link ? parent.index : scene.links.size() + parent.index;
}

ColliderWorldBound ColliderQuerier::world_bound_at(std::uint64_t i, const Frame& owner) const {
    const auto& c = scene.colliders[i];
    const Eigen::Matrix3f own = local_rotations.empty() ? c.rotation.toRotationMatrix() : local_rotations[i];
    const Frame world{owner.rotation * own, owner.position + owner.rotation * c.translation};
    const ColliderLocalBound& local = vorrik_utils::check::at(local_bounds, i);
    const Aabb3* box = std::get_if<Aabb3>(&local);
    if (box == nullptr) return broad_phase::Pose::from(world);
    // The box around the oriented local box: per world axis the sum of
    // |rotation entry| times the local half extents.
    const Eigen::Vector3f center = world.position + world.rotation * ((box->min + box->max) * 0.5f);
    const Eigen::Vector3f half = world.rotation.cwiseAbs() * ((box->max - box->min) * 0.5f);
    return Aabb3{center - half, center + half};
}

}  // namespace rararerud_broadphase::interface::collider
