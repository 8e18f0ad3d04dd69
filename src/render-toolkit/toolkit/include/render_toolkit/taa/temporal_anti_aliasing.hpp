#pragma once

// Temporal anti-aliasing of a camera. It needs multisampling off.

namespace render_toolkit::taa {

struct TemporalAntiAliasing {
    /// Discard the history on the next frame; a new camera has none.
    bool reset = true;

    friend bool operator==(const TemporalAntiAliasing&, const TemporalAntiAliasing&) = default;
};

}  // namespace render_toolkit::taa
