/*
 * Walks the sorted keys once, requiring each range to start exactly where the previous one ended
 * and the last to end at the domain's end.
 */
#include "morton_octree/octree.hpp"

#include "morton_octree/error.hpp"

namespace morton_octree::octree {

void validate_sorted_ranges(std::span<const key::MortonKey> keys, std::uint8_t max_depth) {
    using error::MortonOctreeError;
    std::uint64_t expected = 0;
    for (const key::MortonKey& key : keys) {
        const std::uint64_t start = key::range_start(key, max_depth);
        if (start < expected) throw MortonOctreeError(MortonOctreeError::OverlappingRanges{expected, start});
        if (start > expected) {
            // `expected` is 0 only before the first key, since a valid key's range ends above 0.
            if (expected == 0) throw MortonOctreeError(MortonOctreeError::FirstRangeDoesNotStartAtZero{start});
            throw MortonOctreeError(MortonOctreeError::RangeGap{expected, start});
        }
        expected = key::range_end(key, max_depth);
    }
    const std::uint64_t domain_end = std::uint64_t{1} << (3 * max_depth);
    // An empty span also fails here, with `expected` still 0.
    if (expected != domain_end) {
        throw MortonOctreeError(MortonOctreeError::LastRangeDoesNotCoverRoot{expected, domain_end});
    }
}

}  // namespace morton_octree::octree
