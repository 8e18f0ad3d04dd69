#pragma once

// The entries of the Scenes panel's two effect drop-downs, drawn inside an
// open combo box.

#include <render_toolkit/ssao/screen_space_ambient_occlusion.hpp>

#include <cstdint>

namespace zirivirid::ui::effect_lists {

/// "Low", "Medium", "High", "Ultra", each setting the level; a custom
/// level is shown selected by none. `changed` is raised when a choice
/// changed the level, never lowered.
void ssao_quality_list(render_toolkit::ssao::ScreenSpaceAmbientOcclusionQualityLevel& level, bool& changed);

/// "1:1", "1:2", "1:4", "1:8" setting the divisor to 1, 2, 4 or 8; another
/// divisor is shown selected by none. `changed` becomes whether a choice
/// changed the divisor.
void ssgi_resolution_list(std::uint32_t& divisor, bool& changed);

}  // namespace zirivirid::ui::effect_lists
