#pragma once

// The `<visual>` sections into the world's render settings and the free
// camera the viewer opens with.

#include <mjcf/model/visual.hpp>
#include <tarquen_scene_descriptor/free_camera.hpp>
#include <tarquen_scene_descriptor/visual/settings.hpp>

#include <utility>
#include <vector>

namespace mjcf2tsd {

/// Later sections win; never fails.
std::pair<tarquen_scene_descriptor::visual::Visual, tarquen_scene_descriptor::visual::FreeCamera> compile_visual(
    const std::vector<mjcf::Visual>& sections);

}  // namespace mjcf2tsd
