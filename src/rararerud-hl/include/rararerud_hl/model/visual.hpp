#pragma once

// The scene's visual settings, kept by the model for the renderer.

#include "rararerud_hl/type_names.hpp"

#include <tarquen_scene_descriptor/visual/light.hpp>
#include <tarquen_scene_descriptor/visual/settings.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace rararerud_hl::model::visual {

struct Visuals {
    static constexpr std::string_view kTypeName = type_names::kVisuals;

    tarquen_scene_descriptor::visual::Visual visual;
};

/// The scene's lights as written, each with the link it hangs on.
struct Lights {
    static constexpr std::string_view kTypeName = type_names::kLights;

    struct Entry {
        /// Position among the links of all bodies; none for a world-level light.
        std::optional<std::uint64_t> link;
        tarquen_scene_descriptor::visual::Light light;
    };
    /// World-level lights first, then link by link.
    std::vector<Entry> lights;
};

}  // namespace rararerud_hl::model::visual
