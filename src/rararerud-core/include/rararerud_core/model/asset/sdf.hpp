#pragma once

#include "phys_geom/aabb3.hpp"

#include <vector>

namespace rararerud_core::model::asset::sdf {

/// Bounds of the runtime signed-distance octrees in id order (model component).
struct RuntimeSdfOctreeBounds {
    std::vector<phys_geom::aabb3::Aabb3> bounds;

    /// One box per prepared octree, copied in order from each octree's `bound`.
    template <class Octrees>
    static RuntimeSdfOctreeBounds from_prepared_octrees(const Octrees& octrees) {
        RuntimeSdfOctreeBounds index;
        for (const auto& octree : octrees) index.bounds.push_back(octree.bound);
        return index;
    }
};

}  // namespace rararerud_core::model::asset::sdf
