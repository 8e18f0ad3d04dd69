#pragma once

// The parts of a world merge that attaching shares: taking the other
// world's content over, and the checks the merged world must pass.

#include "tarquen_scene_descriptor/world.hpp"

namespace tarquen_scene_descriptor::tools {

/// The content steps of a merge: appends and adds the other world's
/// content; under keep they cannot fail.
void absorb(World& receiver, World&& other);

/// `World::merge` on a receiver the caller has set aside: takes the other's
/// content over, then runs `World::validate_structure`, throwing
/// `WorldToolError` with the first failure.
void merge_checked(World& receiver, World&& other);

}  // namespace tarquen_scene_descriptor::tools
