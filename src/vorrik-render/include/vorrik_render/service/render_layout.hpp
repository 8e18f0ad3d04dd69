#pragma once

// The window layout of a render service that the client gave none.

#include <tarquen_editor/layout.hpp>

#include <string_view>

namespace vorrik_render::service {

inline constexpr std::string_view kScenesViewIdentity = "vorrik::scenes";
inline constexpr std::string_view kGizmosViewIdentity = "vorrik-render::gizmos";

/// A left column holding the "Scenes" and "Gizmos" views as tabs, each
/// visible only when `left_panel_vis`, and right of it a column with the
/// viewport (unbound, image fit to the tile keeping its aspect, toolbar
/// shown). Every view gets a fresh id.
tarquen_editor::layout::ViewerLayout default_render_layout(bool left_panel_vis);

}  // namespace vorrik_render::service
