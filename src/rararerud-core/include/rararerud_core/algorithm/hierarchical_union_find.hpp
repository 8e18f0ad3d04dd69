#pragma once

// Two-level disjoint sets over the articulations of one world: constraint
// coupling (islands) and implicit-damping coupling (mass groups). Every
// mass-group union is also an island union, so a mass group never straddles
// two islands.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rararerud_core::algorithm::hierarchical_union_find {

/// Union by rank with full path compression. The lists only grow, so a
/// union-find reused across worlds allocates nothing once it is large enough.
class UnionFind {
public:
    UnionFind() = default;
    explicit UnionFind(std::size_t n);

    /// Root of x, compressing the path to it.
    std::uint32_t find(std::uint32_t x);
    /// Merges the classes of x and y; on equal ranks the root of x stays root.
    void unite(std::uint32_t x, std::uint32_t y);
    /// Makes elements 0..n singletons of rank 1; entries beyond n keep their values.
    void reset(std::size_t n);

    const std::vector<std::uint32_t>& parent() const noexcept { return parent_; }
    const std::vector<std::uint8_t>& rank() const noexcept { return rank_; }

private:
    std::vector<std::uint32_t> parent_;
    std::vector<std::uint8_t> rank_;
};

/// The island and mass-group union-finds of one step.
struct DualHierarchicalDSU {
    static constexpr std::size_t initial_capacity = 1024;

    UnionFind island{initial_capacity};
    UnionFind mass_group{initial_capacity};
    std::size_t len = 0;

    void reset(std::size_t n);
};

/// (island root, mass-group root, articulation): sorting these keys orders
/// articulations by island, then mass group, then index.
struct HierarchicalKey {
    std::uint32_t island = 0;
    std::uint32_t mass_group = 0;
    std::uint32_t articulation = 0;

    friend auto operator<=>(const HierarchicalKey&, const HierarchicalKey&) = default;
};

}  // namespace rararerud_core::algorithm::hierarchical_union_find
