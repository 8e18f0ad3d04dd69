#pragma once

// The viewer's screen-space effect choices and the per-scene camera settings
// (visibility margins, visible geometry groups) that scene spawning writes.

#include <render_toolkit/ssao/screen_space_ambient_occlusion.hpp>
#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>

#include <tarquen_scene_descriptor/visual/ssgi.hpp>

#include <cstdint>
#include <limits>
#include <optional>

namespace render_toolkit::visual {

/// A distance band: fully shown on one side of `start`, hidden past `end`.
struct MarginRange {
    float start = 0.0f;
    float end = 0.0f;
    friend bool operator==(const MarginRange&, const MarginRange&) = default;
};

struct VisualConfig {
    /// Fade-in band near the camera; none shows meshes from distance 0.
    std::optional<MarginRange> start_margin;
    /// Fade-out band far from the camera; the default hides nothing.
    MarginRange end_margin{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    /// Bit g set: geometry group g is shown. Scene spawning writes 7.
    std::uint32_t group_visibility_mask = 7;

    bool ssao_enabled = false;
    bool ssgi_enabled = false;
    ssgi::ScreenSpaceGlobalIllumination ssgi;
    /// What a camera with ambient occlusion gets, its quality and thickness
    /// as the Scenes panel sets them.
    ssao::ScreenSpaceAmbientOcclusion ssao{{ssao::ScreenSpaceAmbientOcclusionQualityLevel::Ultra{}}, 0.7285f, 0.25f};
    /// Order-independent transparency.
    bool oit_enabled = false;

    /// Fills the effect choices from a scene's switches and SSGI settings,
    /// limiting every SSGI value to what the passes support;
    /// `resolution_override` replaces the settings' resolution code.
    void set_render_effect(bool ssao, const tarquen_scene_descriptor::visual::SsgiSettings& settings, bool oit,
                           std::optional<std::uint32_t> resolution_override);

    friend bool operator==(const VisualConfig&, const VisualConfig&) = default;
};

}  // namespace render_toolkit::visual
