#pragma once

// Per-mesh drawing hints set at spawn: the distance band a mesh is drawn
// in, and the opt-outs of frustum culling and shadow casting.

#include <cstdint>

namespace zirivirid::visual {

struct DistanceRange {
    float start = 0.0f;
    float end = 0.0f;
    friend bool operator==(const DistanceRange&, const DistanceRange&) = default;
};

/// The mesh fades in over `start_margin` and out over `end_margin` (camera
/// distances).
struct VisibilityRange {
    DistanceRange start_margin;
    DistanceRange end_margin;
    bool use_aabb = false;
    friend bool operator==(const VisibilityRange&, const VisibilityRange&) = default;
};

/// Drawn even when its bounds are outside the view.
struct NoFrustumCulling {};

/// Casts no shadow.
struct NotShadowCaster {};

}  // namespace zirivirid::visual
