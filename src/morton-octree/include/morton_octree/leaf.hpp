#pragma once

#include "morton_octree/key.hpp"

namespace morton_octree {

/// One leaf of an octree: its data and the cell it covers.
template <class T>
struct MortonLeaf {
    T data;
    key::MortonKey key;
};

}  // namespace morton_octree
