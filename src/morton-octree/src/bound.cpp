/*
 * Converts between float positions in the root box and integer cells. A point is tested against
 * the box, scaled to cell units on each axis, and interleaved into a code by the key functions. In
 * the other direction a key is decoded to cell coordinates, which are scaled back by the cell size
 * on the key's own level.
 */
#include "morton_octree/bound.hpp"

#include "morton_octree/error.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morton_octree::bound {
namespace {

using error::MortonOctreeError;

// A float to u32 the saturating way: NaN and negatives to 0, too large to the maximum.
std::uint32_t saturating_u32(float value) {
    // Written as a negation so that NaN, which fails every comparison, also returns 0 instead of
    // reaching the cast.
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::uint64_t> point_to_morton_code(const Aabb3& root_bound, std::uint8_t depth,
                                                  const Eigen::Vector3f& point) {
    if (depth > kMaxDepth) return std::nullopt;
    // A NaN coordinate fails these comparisons too, so it gives no code.
    const bool inside =
        (root_bound.min.array() <= point.array()).all() && (point.array() <= root_bound.max.array()).all();
    if (!inside) return std::nullopt;
    const std::uint32_t cells = std::uint32_t{1} << depth;
    std::uint32_t coord[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float extent = root_bound.max[axis] - root_bound.min[axis];
        const float scaled = (point[axis] - root_bound.min[axis]) / extent * static_cast<float>(cells);
        // The clamp pulls upper-face points back in: on an axis from 0 to 8 at depth 2, point 5
        // scales to 2.5 and cell 2, while point 8 scales to 4 and becomes cell 3.
        coord[axis] = std::min(saturating_u32(std::floor(scaled)), cells - 1);
    }
    return key::morton_code_from_grid(coord[0], coord[1], coord[2], depth);
}

void validate_root_bound(const Aabb3& root_bound) {
    if (!(root_bound.max.array() > root_bound.min.array()).all()) {
        throw MortonOctreeError(MortonOctreeError::DegenerateRootBound{});
    }
}

Aabb3 leaf_bound(const Aabb3& root_bound, std::uint8_t max_depth, const key::MortonKey& key) {
    const Eigen::Vector3f extent = root_bound.max - root_bound.min;
    if (!(extent.array() > 0.0f).all()) throw MortonOctreeError(MortonOctreeError::DegenerateRootBound{});
    // Decoding validates the key, so the shift by `key.depth` below is at most 21.
    const std::array<std::uint32_t, 3> coord = key::grid_coord_from_key(key, max_depth);
    const float cells = static_cast<float>(std::uint32_t{1} << key.depth);
    Aabb3 leaf;
    for (int axis = 0; axis < 3; ++axis) {
        const float size = extent[axis] / cells;
        leaf.min[axis] = root_bound.min[axis] + static_cast<float>(coord[axis]) * size;
        leaf.max[axis] = leaf.min[axis] + size;
    }
    return leaf;
}

}  // namespace morton_octree::bound
