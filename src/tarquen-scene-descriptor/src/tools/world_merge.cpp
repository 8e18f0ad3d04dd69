#include "world_merge.hpp"

#include "tarquen_scene_descriptor/tools/error.hpp"

#include <utility>

namespace tarquen_scene_descriptor {
namespace tools {

void merge_checked(World& receiver, World&& other) {
    absorb(receiver, std::move(other));
    if (auto failure = receiver.validate_structure()) throw WorldToolError(*failure);
}

}  // namespace tools

void World::merge(World other) {
    // Built aside so that a merge failing its checks changes nothing.
    World merged = *this;
    tools::merge_checked(merged, std::move(other));
    *this = std::move(merged);
}

void World::merge_or_discard(World other) { tools::merge_checked(*this, std::move(other)); }

}  // namespace tarquen_scene_descriptor
