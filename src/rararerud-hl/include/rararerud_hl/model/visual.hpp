#pragma once

// The scene's visual settings, kept by the model for the renderer.

#include "rararerud_hl/type_names.hpp"

#include <tarquen_scene_descriptor/visual/settings.hpp>

namespace rararerud_hl::model::visual {

struct Visuals {
    static constexpr std::string_view kTypeName = type_names::kVisuals;

    tarquen_scene_descriptor::visual::Visual visual;
};

}  // namespace rararerud_hl::model::visual
