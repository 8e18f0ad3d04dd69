/*
 * Does the integer arithmetic that links keys, grid coordinates and code ranges. Coordinates are
 * interleaved into a prefix and decoded from it octant by octant, and shifting a prefix by three
 * bits per missing level gives its range at the finest level. Decoding and `key_from_grid_coord`
 * validate the key, while `range_start` and `range_end` don't, so their callers must pass a valid
 * key to get a meaningful range.
 */
#include "morton_octree/key.hpp"

#include "morton_octree/error.hpp"

#include <algorithm>

namespace morton_octree::key {
namespace {

using error::MortonOctreeError;

// Bits of finest-level code below a key's prefix. Kept within the word for keys
// that were never validated, so that their ranges stay defined.
unsigned cells_below(std::uint8_t depth, std::uint8_t max_depth) {
    // Depth 1 under max depth 3 gives 6 bits, so such a key covers 64 codes. A key at `max_depth`
    // gets 0 and covers one code.
    return depth < max_depth ? std::min(3u * static_cast<unsigned>(max_depth - depth), 63u) : 0u;
}

// Only for depths up to 21, where 8^depth fits.
bool prefix_fits(std::uint64_t prefix, std::uint8_t depth) { return prefix < (std::uint64_t{1} << (3 * depth)); }

// Moves bit i of the low 21 bits to bit 3i.
std::uint64_t spread_to_every_third_bit(std::uint32_t value) {
    // Each step copies the upper part of every bit group upward and masks away the leftovers,
    // until single bits stand three apart. Value 5 (0b101) becomes 65 (0b1000001).
    std::uint64_t bits = value & 0x1fffffu;
    bits = (bits | bits << 32) & 0x001f00000000ffffull;
    bits = (bits | bits << 16) & 0x001f0000ff0000ffull;
    bits = (bits | bits << 8) & 0x100f00f00f00f00full;
    bits = (bits | bits << 4) & 0x10c30c30c30c30c3ull;
    bits = (bits | bits << 2) & 0x1249249249249249ull;
    return bits;
}

}  // namespace

MortonKey MortonKey::child(std::uint8_t octant) const {
    if (octant >= kChildCount) throw MortonOctreeError(MortonOctreeError::InvalidOctant{octant});
    const auto child_depth = static_cast<std::uint8_t>(depth + 1);
    if (depth >= kMaxDepth) {
        throw MortonOctreeError(MortonOctreeError::DepthExceedsMaxDepth{child_depth, kMaxDepth});
    }
    // Appends the octant as the lowest three bits: octant 3 of prefix 5 at depth 1 is prefix 43 at
    // depth 2.
    return {prefix * kChildCount + octant, child_depth};
}

std::string MortonKey::debug_text() const {
    return "MortonKey { prefix: " + std::to_string(prefix) + ", depth: " + std::to_string(depth) + " }";
}

void validate(const MortonKey& key, std::uint8_t max_depth) {
    // The depth checks must come first, as `prefix_fits` shifts by three times the depth and is
    // defined only up to 21.
    if (max_depth > kMaxDepth) throw MortonOctreeError(MortonOctreeError::MaxDepthTooLarge{max_depth});
    if (key.depth > max_depth) {
        throw MortonOctreeError(MortonOctreeError::DepthExceedsMaxDepth{key.depth, max_depth});
    }
    if (!prefix_fits(key.prefix, key.depth)) {
        throw MortonOctreeError(MortonOctreeError::PrefixExceedsDepth{key.prefix, key.depth});
    }
}

std::uint64_t range_start(const MortonKey& key, std::uint8_t max_depth) {
    return key.prefix << cells_below(key.depth, max_depth);
}

std::uint64_t range_end(const MortonKey& key, std::uint8_t max_depth) {
    // The end equals the start of the next prefix on the same level: prefix 5 at depth 1 under max
    // depth 2 covers 40 up to, but not including, 48.
    return (key.prefix + 1) << cells_below(key.depth, max_depth);
}

std::uint64_t morton_code_from_grid(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint8_t depth) {
    if (depth > kMaxDepth) throw MortonOctreeError(MortonOctreeError::MaxDepthTooLarge{depth});
    // If the largest coordinate fits, the other two do as well, so one test is enough.
    const std::uint32_t largest = std::max({x, y, z});
    if (largest >= (std::uint32_t{1} << depth)) {
        throw MortonOctreeError(MortonOctreeError::PrefixExceedsDepth{largest, depth});
    }
    // For (2, 1, 3) at depth 2 the parts are 32, 2 and 9, which make 43: octant 5, then octant 3.
    return spread_to_every_third_bit(x) << 2 | spread_to_every_third_bit(y) << 1 | spread_to_every_third_bit(z);
}

MortonKey key_from_grid_coord(const std::array<std::uint32_t, 3>& coord, std::uint8_t depth, std::uint8_t max_depth) {
    const MortonKey key{morton_code_from_grid(coord[0], coord[1], coord[2], depth), depth};
    validate(key, max_depth);
    return key;
}

std::array<std::uint32_t, 3> grid_coord_from_key(const MortonKey& key, std::uint8_t max_depth) {
    validate(key, max_depth);
    std::array<std::uint32_t, 3> coord{};
    // Signed, so that the root key starts at -1, skips the loop and yields (0, 0, 0). Prefix 43 at
    // depth 2 reads octants 5 and 3 and gives back (2, 1, 3).
    for (int level = key.depth - 1; level >= 0; --level) {
        const auto octant = static_cast<std::uint32_t>((key.prefix >> (3 * level)) & 7u);
        coord[0] = (coord[0] << 1) | (octant >> 2);
        coord[1] = (coord[1] << 1) | ((octant >> 1) & 1u);
        coord[2] = (coord[2] << 1) | (octant & 1u);
    }
    return coord;
}

GridAabb grid_aabb(const MortonKey& key, std::uint8_t max_depth) {
    const std::array<std::uint32_t, 3> coord = grid_coord_from_key(key, max_depth);
    const int shift = max_depth - key.depth;
    GridAabb box;
    for (int axis = 0; axis < 3; ++axis) {
        // Validation above keeps the shift from being negative. Coordinate 1 at depth 1 under max
        // depth 3 spans 4 to 8.
        box.min[axis] = coord[axis] << shift;
        box.max[axis] = box.min[axis] + (std::uint32_t{1} << shift);
    }
    return box;
}

}  // namespace morton_octree::key
