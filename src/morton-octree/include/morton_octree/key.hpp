#pragma once

// Morton keys of a linear octree: a cell is named by the octants taken from the
// root down, three bits per level (x in bit 2, y in bit 1, z in bit 0).

#include <array>
#include <cstdint>
#include <string>

namespace morton_octree {

/// Deepest level of any key or octree; 21 levels of three bits fill 63 bits.
inline constexpr std::uint8_t kMaxDepth = 21;
/// Children of a split leaf.
inline constexpr std::uint8_t kChildCount = 8;

}  // namespace morton_octree

namespace morton_octree::key {

struct MortonKey {
    std::uint64_t prefix = 0;
    /// Levels below the root; 0 is the root cell.
    std::uint8_t depth = 0;

    /// The key of the child in `octant` (0 to 7). An octant above 7 or a child
    /// deeper than `kMaxDepth` throws `MortonOctreeError`.
    MortonKey child(std::uint8_t octant) const;

    /// "MortonKey { prefix: 5, depth: 1 }".
    std::string debug_text() const;

    friend bool operator==(const MortonKey&, const MortonKey&) = default;
};

/// Integer box of a cell at the finest resolution of an octree.
struct GridAabb {
    std::array<std::uint32_t, 3> min{};
    std::array<std::uint32_t, 3> max{};

    friend bool operator==(const GridAabb&, const GridAabb&) = default;
};

/// Throws `MortonOctreeError` unless `max_depth` ≤ 21, the key is no deeper
/// than `max_depth` and its prefix fits its depth (checked in that order).
void validate(const MortonKey& key, std::uint8_t max_depth);

/// First finest-level code covered by a valid key.
std::uint64_t range_start(const MortonKey& key, std::uint8_t max_depth);
/// One past the last finest-level code covered by a valid key.
std::uint64_t range_end(const MortonKey& key, std::uint8_t max_depth);

/// Interleaves the coordinates from the most significant level down. Throws
/// for a depth above 21 or a coordinate that does not fit the depth.
std::uint64_t morton_code_from_grid(std::uint32_t x, std::uint32_t y, std::uint32_t z, std::uint8_t depth);

/// The key of the cell at `coord` on level `depth`, validated against `max_depth`.
MortonKey key_from_grid_coord(const std::array<std::uint32_t, 3>& coord, std::uint8_t depth, std::uint8_t max_depth);

/// Cell coordinates of a key on its own level.
std::array<std::uint32_t, 3> grid_coord_from_key(const MortonKey& key, std::uint8_t max_depth);

/// The key's cell at the finest resolution of an octree of depth `max_depth`.
GridAabb grid_aabb(const MortonKey& key, std::uint8_t max_depth);

/// Hashes keys for the sets of queued keys.
struct MortonKeyHash {
    std::size_t operator()(const MortonKey& key) const noexcept {
        return static_cast<std::size_t>(key.prefix * 0x9E3779B97F4A7C15ull) ^ key.depth;
    }
};

}  // namespace morton_octree::key
