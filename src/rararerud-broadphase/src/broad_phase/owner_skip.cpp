#include "rararerud_broadphase/broad_phase/owner_skip.hpp"

#include "vorrik_utils/check.hpp"

#include <optional>

namespace rararerud_broadphase::broad_phase {

namespace {

using rararerud_core::model::collider::ColliderParent;
using rararerud_core::model::scene::LowPhyScene;

/// The first non-virtual link above `link`; none when the walk reaches a link without parent.
std::optional<std::uint64_t> nearest_non_virtual_ancestor(const LowPhyScene& scene, std::uint64_t link) {
    std::optional<std::uint64_t> parent = scene.link_at(link).parent;
    while (parent) {
        const auto& p = scene.link_at(*parent);
        if (!p.is_virtual) return parent;
        parent = p.parent;
    }
    return std::nullopt;
}

}  // namespace

bool is_owner_pair_skipped(const LowPhyScene& scene, std::uint64_t a, std::uint64_t b) {
    const ColliderParent& pa = vorrik_utils::check::at(scene.colliders, a).parent;
    const ColliderParent& pb = vorrik_utils::check::at(scene.colliders, b).parent;
    const bool mocap_a = pa.kind == ColliderParent::Kind::Mocap;
    const bool mocap_b = pb.kind == ColliderParent::Kind::Mocap;
    const bool world_a = !mocap_a && pa.index == 0;
    const bool world_b = !mocap_b && pb.index == 0;
    if ((mocap_a && (mocap_b || world_b)) || (mocap_b && world_a)) return true;
    if (mocap_a || mocap_b) return false;
    if (pa.index == pb.index) return true;
    if (world_a || world_b) return false;
    return nearest_non_virtual_ancestor(scene, pb.index) == pa.index ||
           nearest_non_virtual_ancestor(scene, pa.index) == pb.index;
}

}  // namespace rararerud_broadphase::broad_phase
