#pragma once

// The model compile driver: a parsed MJCF model into a scene-descriptor
// world, section by section.

#include "mjcf2tsd/attach.hpp"

#include <mjcf/model/mujoco.hpp>
#include <tarquen_scene_descriptor/world.hpp>

namespace mjcf2tsd {

/// The model compile driver over a parsed model.
tarquen_scene_descriptor::World compile_mujoco(mjcf::Mujoco model, const WorldContext& context);

}  // namespace mjcf2tsd
