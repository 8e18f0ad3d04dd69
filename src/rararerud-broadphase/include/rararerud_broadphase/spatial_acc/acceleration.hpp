#pragma once

#include "rararerud_broadphase/spatial_acc/bvh.hpp"
#include "rararerud_broadphase/spatial_acc/grid.hpp"

#include <cstdint>

namespace rararerud_broadphase::spatial_acc {

/// Which algorithm filled an `AccelerationStructure`.
enum class AccelerationStructureKind : std::uint8_t { Bvh = 0, Grid = 1, BruteForce = 2 };

/// What the last broad phase on a thread left behind for ray casts: the
/// grid of the grid broad phase or the tree of the BVH; `kind` says which.
struct AccelerationStructure {
    grid::GridInfo grid;
    bvh::BvhTree tree;
    AccelerationStructureKind kind = AccelerationStructureKind::Bvh;

    /// Empties grid and tree, keeping storage; `kind` stays.
    void reset() {
        grid.reset();
        tree.nodes.clear();
    }
};

}  // namespace rararerud_broadphase::spatial_acc
