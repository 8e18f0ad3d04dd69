#pragma once

// Growing a linear octree: splitting leaves in place and balancing so that
// face-adjacent leaves differ by a bounded number of levels.

#include "morton_octree/error.hpp"
#include "morton_octree/octree.hpp"

#include "vorrik_utils/error.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <unordered_set>
#include <vector>

namespace morton_octree::builder {

/// True when `b` touches the face of `a` on `axis` (0, 1, 2 for x, y, z) in
/// the given direction and their open extents overlap on the two other axes.
bool is_face_neighbor(const key::GridAabb& a, const key::GridAabb& b, int axis, bool positive);

/// The same-size cell next to a cell across one face.
struct FaceProbe {
    int axis;
    bool positive;
    std::array<std::uint32_t, 3> coord;
};

/// The neighbour cells of the cell at `coord` on level `depth` that lie inside
/// the grid, in the face order −x, +x, −y, +y, −z, +z.
struct FaceProbes {
    std::array<FaceProbe, 6> probes{};
    std::size_t count = 0;

    FaceProbes(const std::array<std::uint32_t, 3>& coord, std::uint8_t depth);
    const FaceProbe* begin() const { return probes.data(); }
    const FaceProbe* end() const { return probes.data() + count; }
};

/// First-in first-out keys, each queued at most once at a time.
class BalanceWorklist {
public:
    /// Does nothing while `key` is queued.
    void push(const key::MortonKey& key);
    /// The oldest key, which may then be queued again.
    std::optional<key::MortonKey> pop();

private:
    std::deque<key::MortonKey> queue_;
    std::unordered_set<key::MortonKey, key::MortonKeyHash> queued_;
};

template <class T>
struct MortonOctreeBuilder {
    /// Always in range-start order.
    std::vector<MortonLeaf<T>> leaves;
    bound::Aabb3 root_bound;
    std::uint8_t max_depth = 0;

    /// Replaces leaf `index` by its eight children, in octant order, whose data
    /// `make_child(child_key)` makes; returns their indices index .. index + 7.
    /// Throws `LeafIndexOutOfBounds` or `CannotSplitMaxDepth`; an exception of
    /// `make_child` passes through. The leaves are unchanged on failure.
    template <class MakeChild>
    std::array<std::size_t, kChildCount> split_leaf_with(std::size_t index, MakeChild&& make_child) {
        using error::MortonOctreeError;
        if (index >= leaves.size())
            throw MortonOctreeError(MortonOctreeError::LeafIndexOutOfBounds{index, leaves.size()});
        const key::MortonKey parent = leaves[index].key;
        if (parent.depth == max_depth)
            throw MortonOctreeError(MortonOctreeError::CannotSplitMaxDepth{parent, max_depth});
        std::vector<MortonLeaf<T>> children;
        children.reserve(kChildCount);
        for (std::uint8_t octant = 0; octant < kChildCount; ++octant) {
            const key::MortonKey child_key = child_of(parent, octant);
            children.push_back(MortonLeaf<T>{make_child(child_key), child_key});
        }
        leaves[index] = std::move(children.front());
        leaves.insert(leaves.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                      std::make_move_iterator(children.begin() + 1), std::make_move_iterator(children.end()));
        std::array<std::size_t, kChildCount> indices{};
        for (std::size_t i = 0; i < kChildCount; ++i) indices[i] = index + i;
        return indices;
    }

    /// Calls `visitor(leaf)` for every leaf overlapping the range of the probe
    /// cell that is a face neighbour of `leaf_box` across (`axis`, `positive`).
    template <class Visitor>
    void for_each_face_neighbor_in_range(const key::GridAabb& leaf_box, const std::array<std::uint32_t, 3>& probe,
                                         std::uint8_t probe_depth, int axis, bool positive, Visitor&& visitor) const {
        const key::MortonKey probe_key = key::key_from_grid_coord(probe, probe_depth, max_depth);
        const std::uint64_t start = key::range_start(probe_key, max_depth);
        const std::uint64_t end = key::range_end(probe_key, max_depth);
        std::size_t i = octree::last_leaf_starting_at_or_below<T>(leaves, max_depth, start).value_or(std::size_t{0});
        for (; i < leaves.size() && key::range_start(leaves[i].key, max_depth) < end; ++i) {
            if (is_face_neighbor(leaf_box, key::grid_aabb(leaves[i].key, max_depth), axis, positive)) {
                visitor(leaves[i]);
            }
        }
    }

    /// Splits leaves through `split(builder, leaf index) → eight child indices`
    /// until no leaf has a face neighbour more than `max_level_difference`
    /// levels deeper. Octree failures throw `MortonOctreeError`; exceptions of
    /// `split` pass through unchanged.
    template <class Split>
    void balance_face_neighbors_with(std::uint8_t max_level_difference, Split&& split) {
        BalanceWorklist worklist;
        for (const MortonLeaf<T>& leaf : leaves) worklist.push(leaf.key);
        while (const std::optional<key::MortonKey> queued = worklist.pop()) {
            key::validate(*queued, max_depth);
            const std::uint64_t start = key::range_start(*queued, max_depth);
            const auto index = octree::last_leaf_starting_at_or_below<T>(leaves, max_depth, start);
            if (!index || !(leaves[*index].key == *queued)) continue;
            if (queued->depth == max_depth) continue;
            const unsigned threshold = std::min(queued->depth + unsigned{max_level_difference}, 255u);
            bool needs_split = false;
            for_each_face_neighbor(*queued, [&](const MortonLeaf<T>& neighbor) {
                if (neighbor.key.depth > threshold) needs_split = true;
            });
            if (!needs_split) continue;
            const std::array<std::size_t, kChildCount> children = split(*this, *index);
            for (const std::size_t child : children) {
                if (child >= leaves.size()) {
                    throw error::MortonOctreeError(
                        error::MortonOctreeError::LeafIndexOutOfBounds{child, leaves.size()});
                }
                const key::MortonKey child_key = leaves[child].key;
                worklist.push(child_key);
                for_each_face_neighbor(child_key, [&](const MortonLeaf<T>& neighbor) { worklist.push(neighbor.key); });
            }
        }
    }

private:
    static key::MortonKey child_of(const key::MortonKey& parent, std::uint8_t octant) {
        try {
            return parent.child(octant);
        } catch (const error::MortonOctreeError&) {
            vorrik_utils::panic("octant range is valid");
        }
    }

    /// Every face neighbour of the leaf `key` across its six faces.
    template <class Visitor>
    void for_each_face_neighbor(const key::MortonKey& key, Visitor&& visitor) const {
        const key::GridAabb box = key::grid_aabb(key, max_depth);
        for (const FaceProbe& probe : FaceProbes(key::grid_coord_from_key(key, max_depth), key.depth)) {
            for_each_face_neighbor_in_range(box, probe.coord, key.depth, probe.axis, probe.positive, visitor);
        }
    }
};

}  // namespace morton_octree::builder
