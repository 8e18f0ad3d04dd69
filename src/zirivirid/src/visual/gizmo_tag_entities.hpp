#pragma once

// The tag entities of one world that the gizmo systems draw from.

#include <zirivirid/visual/gizmo_tags.hpp>

#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_sites/model.hpp>
#include <render_platform/app/commands.hpp>

#include <span>

namespace zirivirid::visual::detail {

/// One below each geometry's owner per geometry with colliders, one below
/// each joint's link, one below each site's link (or `root`).
void spawn_gizmo_tags(render_platform::app::Commands& commands, const rararerud_hl::model::apparent::ApparentModel& apparent,
                      const rararerud_core::model::scene::LowPhyScene& scene, const rararerud_sites::model::SiteModel& sites,
                      std::span<const render_platform::app::Entity> links, render_platform::app::Entity root);

}  // namespace zirivirid::visual::detail
