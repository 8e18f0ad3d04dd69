#pragma once

// The parts of a world merge that attaching shares: taking the other
// world's content over, and the checks the merged world must pass.

#include "tarquen_scene_descriptor/world.hpp"

#include <optional>
#include <string>

namespace tarquen_scene_descriptor::tools {

/// The content steps of `World::merge`, without checks; cannot fail.
void absorb(World& receiver, World&& other);

/// Name checks, the asset catalog's validation, then the hierarchy's:
/// empty, or the first failure's text.
std::optional<std::string> merged_checks(const World& world);

}  // namespace tarquen_scene_descriptor::tools
