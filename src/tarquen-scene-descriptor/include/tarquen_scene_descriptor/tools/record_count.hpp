#pragma once

// How many records a world holds, nested ones included: the measure one
// load's size is bounded by, whatever formats its files came in.

#include "tarquen_scene_descriptor/declarations.hpp"

#include <cstdint>

namespace tarquen_scene_descriptor::tools {

/// Every described record of the world, the world itself included; plain
/// values (numbers, strings, vectors of numbers) count nothing.
std::uint64_t record_count(const World& world);

}  // namespace tarquen_scene_descriptor::tools
