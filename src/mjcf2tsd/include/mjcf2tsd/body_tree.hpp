#pragma once

// The `<worldbody>` sections into a world: bodies into links, frames
// folded into their children.

#include "mjcf2tsd/attach.hpp"
#include "mjcf2tsd/orientation.hpp"
#include "mjcf2tsd/replicate.hpp"

#include <mjcf/model/body/body.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <vector>

namespace mjcf2tsd {

struct BodyTreeContext {
    const CompileOptions& options;
    ReplicateRecorder& recorder;
    const AttachModels& attach_models;
};

/// Throws `common_compiler::LoadError` (`Compile`).
tarquen_scene_descriptor::World compile_world_bodies(const std::vector<mjcf::WorldBody>& world_bodies,
                                                     BodyTreeContext& context);

}  // namespace mjcf2tsd
