#pragma once

// What the visuals of one world are made of, for every later system.

#include <render_platform/app/entity.hpp>

#include <cstdint>
#include <vector>

namespace zirivirid::scene {

/// On a world's scene entity.
struct SceneVisualization {
    /// In link order.
    std::vector<render_platform::app::Entity> links;
    /// In the model's camera order; empty when they were not spawned.
    std::vector<render_platform::app::Entity> cameras;
    /// One per geometry that has a render-asset entry, in geometry order.
    std::vector<render_platform::app::Entity> geometries;
    std::vector<render_platform::app::Entity> splats;
    /// The instance root at the world's offset.
    render_platform::app::Entity root = render_platform::app::Entity::PLACEHOLDER;
    std::uint64_t world_index = 0;
};

}  // namespace zirivirid::scene
