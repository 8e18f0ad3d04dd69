#pragma once

#include "tarquen_scene_descriptor/multibody/link.hpp"
#include "usd2tsd/graph.hpp"

#include <string>

namespace usd2tsd::schema::link {

/// Sets `gravcomp` and `disable_self_collision` from the PhysX attributes
/// and the articulation of the link.
void apply_rigid_body_link_attrs(const graph::SceneGraph& graph, const std::string& link_path,
                                 tarquen_scene_descriptor::multibody::Link& link);

}  // namespace usd2tsd::schema::link
