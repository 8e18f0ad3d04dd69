/*
 * Groups numbered elements into disjoint sets, using union by rank and path compression; reset
 * must cover an element before it is used.
 */
#include "rararerud_core/algorithm/hierarchical_union_find.hpp"

#include "vorrik_utils/error.hpp"

#include <algorithm>

namespace rararerud_core::algorithm::hierarchical_union_find {

UnionFind::UnionFind(std::size_t n) { reset(n); }

std::uint32_t UnionFind::find(std::uint32_t x) {
    if (x >= parent_.size()) {
        vorrik_utils::panic("union-find element {} out of range ({})", x, parent_.size());
    }
    std::uint32_t root = x;
    while (parent_[root] != root) root = parent_[root];
    // The second pass points the elements on the path straight at the root: in the chain 3 to 2 to
    // 1 to 0, find(3) leaves both 3 and 2 directly under 0.
    while (parent_[x] != root) {
        const std::uint32_t next = parent_[x];
        parent_[x] = root;
        x = next;
    }
    return root;
}

void UnionFind::unite(std::uint32_t x, std::uint32_t y) {
    const std::uint32_t a = find(x);
    const std::uint32_t b = find(y);
    if (a == b) return;
    const bool attach_a = rank_[a] < rank_[b];
    const std::uint32_t root = attach_a ? b : a;
    const std::uint32_t child = attach_a ? a : b;
    parent_[child] = root;
    // Only a tie raises the rank, because hanging a lower tree under a higher one adds no height.
    if (rank_[root] == rank_[child]) ++rank_[root];
}

void UnionFind::reset(std::size_t n) {
    // Storage never shrinks and at least doubles when it grows: 10 slots asked to hold 12 become
    // 20.
    if (parent_.size() < n) parent_.resize(std::max(n, 2 * parent_.size()), 0);
    if (rank_.size() < parent_.size()) rank_.resize(parent_.size(), 1);
    for (std::size_t i = 0; i < n; ++i) {
        parent_[i] = static_cast<std::uint32_t>(i);
        rank_[i] = 1;
    }
}

void DualHierarchicalDSU::reset(std::size_t n) {
    island.reset(n);
    mass_group.reset(n);
    len = n;
}

}  // namespace rararerud_core::algorithm::hierarchical_union_find
