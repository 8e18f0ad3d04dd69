#pragma once

// Items a scene hangs on the world or on links, in the order the compiled
// model keeps them: world-level items first, then link by link.

#include <tarquen_scene_descriptor/multibody/link.hpp>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace rararerud::plugins {

/// Each item with its link's position among the links of all bodies (depth
/// first, every link counted), none for a world-level item.
template <class T>
std::vector<std::pair<std::optional<std::uint64_t>, T>> items_by_link(
    const tarquen_scene_descriptor::multibody::Hierarchy& hierarchy,
    std::vector<T> tarquen_scene_descriptor::multibody::Hierarchy::*world_items,
    std::vector<T> tarquen_scene_descriptor::multibody::Link::*link_items) {
    std::vector<std::pair<std::optional<std::uint64_t>, T>> out;
    for (const T& item : hierarchy.*world_items) out.emplace_back(std::nullopt, item);
    std::uint64_t index = 0;
    for (const auto& body : hierarchy.bodies) {
        for (const auto* link : body.link.iter_links()) {
            for (const T& item : link->*link_items) out.emplace_back(index, item);
            ++index;
        }
    }
    return out;
}

}  // namespace rararerud::plugins
