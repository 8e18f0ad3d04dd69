#pragma once

// The per-world transforms of a batched mesh and the tile count they are
// bounded by.

#include <render_platform/app/transform.hpp>

#include <cstddef>
#include <vector>

namespace basic_render::multi_view::types {

/// A component on every batched mesh: its transform in each world, in world
/// order. View i draws the mesh with `transforms[i]`; a view beyond the list
/// does not draw it, and transforms beyond `BatchSceneCount` are not used.
struct BatchedTransform {
    std::vector<render_platform::app::Transform> transforms;
};

/// The tile count of the last batch camera extracted (a resource).
struct BatchSceneCount {
    std::size_t value = 0;
};

}  // namespace basic_render::multi_view::types
