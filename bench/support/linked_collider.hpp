#pragma once

// Scenes for the broad-phase benches: colliders added together with the link
// tree the broad phase reads.

#include "rararerud_broadphase/impls/model.hpp"
#include "rararerud_core/model/collider.hpp"
#include "rararerud_core/model/scene_builder.hpp"

#include <Eigen/Core>

#include <cstdint>

namespace bench {

/// A collider on `link` at `at`, colliding with everything, margin 0.01; its
/// geometry joins `links` (one geometry per collider).
inline void add_linked_collider(rararerud_core::model::scene_builder::LowPhySceneBuilder& builder,
                                rararerud_hl::model::apparent::ApparentModel& links, std::uint64_t link,
                                const rararerud_core::model::collider::Shape& shape,
                                const Eigen::Vector3f& at = Eigen::Vector3f::Zero()) {
    rararerud_core::model::collider::Collider c;
    c.parent = rararerud_core::model::collider::ColliderParent::link(link);
    c.shape = shape;
    c.translation = at;
    c.mask = {1, 1};
    c.margin = 0.01f;
    builder.add_collider(c);
    links.geometries.push_back({{}, link});
    links.geom_low_maps.push_back({true, links.low_collider_owner.size(), 1, 0});
    links.links[link].geoms.push_back(links.geometries.size() - 1);
    links.low_collider_owner.push_back(links.geometries.size() - 1);
}

}  // namespace bench
