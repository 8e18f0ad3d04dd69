#pragma once

// Per-mesh drawing hints set at spawn: the distance band a mesh is drawn
// in, and the opt-outs of frustum culling and shadow casting.

#include <render_toolkit/visual/visual_config.hpp>

#include <render_platform/render/light.hpp>

namespace zirivirid::visual {

/// The mesh fades in over `start_margin` and out over `end_margin` (camera
/// distances).
struct VisibilityRange {
    render_toolkit::visual::MarginRange start_margin;
    render_toolkit::visual::MarginRange end_margin;
    bool use_aabb = false;
    friend bool operator==(const VisibilityRange&, const VisibilityRange&) = default;
};

/// Drawn even when its bounds are outside the view.
struct NoFrustumCulling {};

/// Casts no shadow: the render step's marker.
using NotShadowCaster = render_platform::render::NotShadowCaster;

}  // namespace zirivirid::visual
