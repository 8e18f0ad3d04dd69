#pragma once

// How the depth view of a camera is shown: the uniform record of its pass.

namespace render_toolkit::depth_utils {

struct DepthRenderSettings {
    /// The depth value is multiplied by it before display.
    float color_scale = 1.0f;
    /// Pads the record to 16 bytes.
    float padding[3] = {0.0f, 0.0f, 0.0f};

    friend bool operator==(const DepthRenderSettings&, const DepthRenderSettings&) = default;
};
static_assert(sizeof(DepthRenderSettings) == 16);

}  // namespace render_toolkit::depth_utils
