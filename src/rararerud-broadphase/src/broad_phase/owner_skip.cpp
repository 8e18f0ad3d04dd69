/*
 * Finds who owns a collider and which real link lies above that owner, so that a pair of colliders
 * can be judged by comparing two ColliderOwner values.
 */
#include "rararerud_broadphase/broad_phase/owner_skip.hpp"

#include "vorrik_utils/check.hpp"

namespace rararerud_broadphase::broad_phase {

namespace {

using rararerud_core::model::collider::ColliderParent;
using rararerud_core::model::scene::LowPhyScene;

/// The first non-virtual link above `link`; none when the walk reaches a link without parent.
std::optional<std::uint64_t> nearest_non_virtual_ancestor(const LowPhyScene& scene, std::uint64_t link) {
    // The walk starts at the parent, so the link itself is not a candidate. If link 5 hangs from
    // virtual link 4, and 4 from non-virtual link 2, the result is 2.
    std::optional<std::uint64_t> parent = scene.link_at(link).parent;
    while (parent) {
        const auto& p = scene.link_at(*parent);
        if (!p.is_virtual) return parent;
        parent = p.parent;
    }
    return std::nullopt;
}

}  // namespace

ColliderOwner collider_owner(const LowPhyScene& scene, std::uint64_t c) {
    const ColliderParent& parent = vorrik_utils::check::at(scene.colliders, c).parent;
    ColliderOwner owner{parent.kind == ColliderParent::Kind::Mocap, parent.index, std::nullopt};
    // Mocap bodies and link 0 keep an empty `above`.
    if (!owner.mocap && owner.index != 0) owner.above = nearest_non_virtual_ancestor(scene, owner.index);
    return owner;
}

bool is_owner_pair_skipped(const LowPhyScene& scene, std::uint64_t a, std::uint64_t b) {
    return is_owner_pair_skipped(collider_owner(scene, a), collider_owner(scene, b));
}

}  // namespace rararerud_broadphase::broad_phase
