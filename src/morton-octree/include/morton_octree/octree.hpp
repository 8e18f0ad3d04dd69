#pragma once

// A frozen linear octree: leaves sorted along the Z-order curve, tiling the
// root box exactly.

#include "morton_octree/bound.hpp"
#include "morton_octree/error.hpp"
#include "morton_octree/leaf.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace morton_octree::octree {

/// Checks that keys sorted by range start tile [0, 8^max_depth) exactly;
/// throws the first gap, overlap or short end found.
void validate_sorted_ranges(std::span<const key::MortonKey> keys, std::uint8_t max_depth);

/// Index of the last leaf whose range start is ≤ `code`, among leaves sorted
/// by range start; none when every leaf starts above it.
template <class T>
std::optional<std::size_t> last_leaf_starting_at_or_below(std::span<const MortonLeaf<T>> leaves, std::uint8_t max_depth,
                                                          std::uint64_t code) {
    const auto after = std::upper_bound(leaves.begin(), leaves.end(), code, [&](std::uint64_t c, const auto& leaf) {
        return c < key::range_start(leaf.key, max_depth);
    });
    if (after == leaves.begin()) return std::nullopt;
    return static_cast<std::size_t>(after - leaves.begin() - 1);
}

/// Index of the last entry ≤ `code` in ascending `range_starts`; none when
/// every entry is above it. Branch-free halving, as lookups land anywhere.
inline std::optional<std::size_t> last_start_at_or_below(std::span<const std::uint64_t> range_starts,
                                                         std::uint64_t code) {
    if (range_starts.empty() || range_starts.front() > code) return std::nullopt;
    const std::uint64_t* base = range_starts.data();
    std::size_t count = range_starts.size();
    while (count > 1) {
        const std::size_t half = count / 2;
        base = base[half] <= code ? base + half : base;
        count -= half;
    }
    return static_cast<std::size_t>(base - range_starts.data());
}

template <class T>
class MortonOctree {
public:
    /// Validates the root box, the depth and every key, sorts the leaves by
    /// range start (stably) and checks that they tile the root exactly.
    /// Throws `MortonOctreeError`; the leaves are dropped on failure.
    static MortonOctree from_leaves(const bound::Aabb3& root_bound, std::uint8_t max_depth,
                                    std::vector<MortonLeaf<T>> leaves) {
        bound::validate_root_bound(root_bound);
        if (max_depth > kMaxDepth) {
            throw error::MortonOctreeError(error::MortonOctreeError::MaxDepthTooLarge{max_depth});
        }
        if (leaves.empty()) throw error::MortonOctreeError(error::MortonOctreeError::EmptyLeaves{});
        for (const MortonLeaf<T>& leaf : leaves) key::validate(leaf.key, max_depth);
        std::stable_sort(leaves.begin(), leaves.end(), [&](const MortonLeaf<T>& a, const MortonLeaf<T>& b) {
            return key::range_start(a.key, max_depth) < key::range_start(b.key, max_depth);
        });
        std::vector<key::MortonKey> keys;
        keys.reserve(leaves.size());
        for (const MortonLeaf<T>& leaf : leaves) keys.push_back(leaf.key);
        validate_sorted_ranges(keys, max_depth);
        return MortonOctree(std::move(leaves), root_bound, max_depth);
    }

    std::span<const MortonLeaf<T>> leaves() const { return leaves_; }
    const bound::Aabb3& root_bound() const { return root_bound_; }
    std::uint8_t max_depth() const { return max_depth_; }
    /// Each leaf's range start, in leaf order.
    std::span<const std::uint64_t> range_starts() const { return range_starts_; }

    /// Index of the leaf holding finest-level code `code`, by binary search
    /// among the leaves of the coarse cell holding the code.
    std::optional<std::size_t> find_leaf_index(std::uint64_t code) const {
        const std::uint64_t cell = code >> coarse_shift_;
        if (cell >= coarse_cell_leaves_.size() - 1) return std::nullopt;
        const std::size_t first = coarse_cell_leaves_[cell];
        const std::size_t last = coarse_cell_leaves_[cell + 1];
        const auto offset = last_start_at_or_below(range_starts().subspan(first, last - first + 1), code);
        if (!offset) return std::nullopt;
        const std::size_t index = first + *offset;
        if (code >= key::range_end(leaves_[index].key, max_depth_)) return std::nullopt;
        return index;
    }

    /// The leaf holding finest-level code `code`, by binary search.
    const MortonLeaf<T>* find_leaf(std::uint64_t code) const {
        const auto index = find_leaf_index(code);
        return index ? &leaves_[*index] : nullptr;
    }

private:
    // The range starts are kept beside the leaves so that a lookup reads one
    // flat array instead of deriving a start from each key it visits.
    MortonOctree(std::vector<MortonLeaf<T>> leaves, const bound::Aabb3& root_bound, std::uint8_t max_depth)
        : leaves_(std::move(leaves)), root_bound_(root_bound), max_depth_(max_depth) {
        range_starts_.reserve(leaves_.size());
        for (const MortonLeaf<T>& leaf : leaves_) range_starts_.push_back(key::range_start(leaf.key, max_depth_));
        index_coarse_cells();
    }

    // The coarse level has no more cells than there are leaves. For each
    // coarse cell, and for the end of the domain, records the leaf holding its
    // first code: the leaf of any code lies between those of its cell's two
    // bounds, which narrows the search to a handful of leaves.
    void index_coarse_cells() {
        std::uint8_t coarse_depth = 0;
        while (coarse_depth < max_depth_ && (std::size_t{1} << (3 * (coarse_depth + 1))) <= leaves_.size()) {
            ++coarse_depth;
        }
        coarse_shift_ = 3u * static_cast<unsigned>(max_depth_ - coarse_depth);
        const std::size_t cells = std::size_t{1} << (3 * coarse_depth);
        coarse_cell_leaves_.reserve(cells + 1);
        std::size_t leaf = 0;
        for (std::size_t cell = 0; cell <= cells; ++cell) {
            const std::uint64_t start = std::uint64_t{cell} << coarse_shift_;
            while (leaf + 1 < range_starts_.size() && range_starts_[leaf + 1] <= start) ++leaf;
            coarse_cell_leaves_.push_back(leaf);
        }
    }

    std::vector<MortonLeaf<T>> leaves_;
    std::vector<std::uint64_t> range_starts_;
    unsigned coarse_shift_ = 0;
    std::vector<std::size_t> coarse_cell_leaves_;
    bound::Aabb3 root_bound_;
    std::uint8_t max_depth_;
};

}  // namespace morton_octree::octree
