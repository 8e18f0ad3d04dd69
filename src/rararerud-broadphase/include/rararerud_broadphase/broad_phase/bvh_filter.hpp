#pragma once

// Traversal filters of the BVH broad phase: they tell, for whole groups of
// colliders (a node's own colliders, or its subtree's), whether the group
// can hold a pair the pair filter would accept.

#include "rararerud_broadphase/broad_phase/filter.hpp"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace rararerud_broadphase::broad_phase::bvh {

using filter::IgnoreCollisionGroup;

/// What the colliders of a set have in common.
struct IgnoreGroupSummary {
    enum class Kind : std::uint8_t { Empty, Ungrouped, Single, Mixed };
    Kind kind = Kind::Empty;
    /// The group of `Single`.
    IgnoreCollisionGroup group = 0;

    static IgnoreGroupSummary empty() { return {}; }
    static IgnoreGroupSummary ungrouped() { return {Kind::Ungrouped, 0}; }
    static IgnoreGroupSummary single(IgnoreCollisionGroup g) { return {Kind::Single, g}; }
    static IgnoreGroupSummary mixed() { return {Kind::Mixed, 0}; }

    /// This summary with one more collider of group `g` (or none).
    IgnoreGroupSummary with_collider(const std::optional<IgnoreCollisionGroup>& g) const;
    /// This summary with the colliders of `other` added.
    IgnoreGroupSummary merged(const IgnoreGroupSummary& other) const;

    friend bool operator==(const IgnoreGroupSummary&, const IgnoreGroupSummary&) = default;
};

template <class F>
concept BvhTraversalFilter = requires(const F& f, std::uint64_t n) {
    { f.accept_subtree(n) } -> std::same_as<bool>;
    { f.accept_subtree_pair(n, n) } -> std::same_as<bool>;
    { f.accept_self_pair(n, n) } -> std::same_as<bool>;
    { f.accept_self_subtree(n, n) } -> std::same_as<bool>;
};

/// Skips groups of colliders that all share one self-collision group.
struct BvhDisableSelfCollisionFilter {
    std::vector<std::optional<IgnoreCollisionGroup>> collider_ignore_groups;
    std::vector<IgnoreGroupSummary> node_self_summaries;
    std::vector<IgnoreGroupSummary> node_subtree_summaries;

    bool accept_subtree(std::uint64_t n) const {
        const auto kind = node_subtree_summaries[n].kind;
        return kind == IgnoreGroupSummary::Kind::Ungrouped || kind == IgnoreGroupSummary::Kind::Mixed;
    }
    bool accept_subtree_pair(std::uint64_t a, std::uint64_t b) const {
        return !same_single(node_subtree_summaries[a], node_subtree_summaries[b]);
    }
    bool accept_self_pair(std::uint64_t a, std::uint64_t b) const {
        return !same_single(node_self_summaries[a], node_self_summaries[b]);
    }
    bool accept_self_subtree(std::uint64_t x, std::uint64_t y) const {
        return !same_single(node_self_summaries[x], node_subtree_summaries[y]);
    }
    std::string debug_text() const { return "BvhDisableSelfCollisionFilter"; }

private:
    static bool same_single(const IgnoreGroupSummary& a, const IgnoreGroupSummary& b) {
        return a.kind == IgnoreGroupSummary::Kind::Single && b.kind == IgnoreGroupSummary::Kind::Single &&
               a.group == b.group;
    }
};

/// Skips groups of colliders whose masks cannot meet: a node's own masks and
/// its subtree's, each the bitwise or of its colliders' masks. Bodies piled in
/// one spot that collide only with the ground are walked without queueing
/// the square of their count.
struct BvhCollisionMaskFilter {
    std::vector<filter::CollisionMasks> node_self_masks;
    std::vector<filter::CollisionMasks> node_subtree_masks;

    bool accept_subtree(std::uint64_t n) const { return meet(node_subtree_masks[n], node_subtree_masks[n]); }
    bool accept_subtree_pair(std::uint64_t a, std::uint64_t b) const {
        return meet(node_subtree_masks[a], node_subtree_masks[b]);
    }
    bool accept_self_pair(std::uint64_t a, std::uint64_t b) const { return meet(node_self_masks[a], node_self_masks[b]); }
    bool accept_self_subtree(std::uint64_t x, std::uint64_t y) const {
        return meet(node_self_masks[x], node_subtree_masks[y]);
    }
    std::string debug_text() const { return "BvhCollisionMaskFilter"; }

    /// Whether some collider of one set may pass `CollisionMaskPairFilter`
    /// with some collider of the other.
    static bool meet(const filter::CollisionMasks& a, const filter::CollisionMasks& b) {
        return ((a[0] & b[1]) | (a[1] & b[0])) != 0;
    }
};

/// Traversal filters asked in order; true only when every member says true.
template <BvhTraversalFilter... Fs>
struct TraversalFilters {
    std::tuple<Fs...> members;

    bool accept_subtree(std::uint64_t n) const {
        return std::apply([&](const Fs&... f) { return (f.accept_subtree(n) && ...); }, members);
    }
    bool accept_subtree_pair(std::uint64_t a, std::uint64_t b) const {
        return std::apply([&](const Fs&... f) { return (f.accept_subtree_pair(a, b) && ...); }, members);
    }
    bool accept_self_pair(std::uint64_t a, std::uint64_t b) const {
        return std::apply([&](const Fs&... f) { return (f.accept_self_pair(a, b) && ...); }, members);
    }
    bool accept_self_subtree(std::uint64_t x, std::uint64_t y) const {
        return std::apply([&](const Fs&... f) { return (f.accept_self_subtree(x, y) && ...); }, members);
    }
    std::string debug_text() const {
        std::string text = "(";
        std::apply([&](const Fs&... f) { ((text += f.debug_text(), text += ", "), ...); }, members);
        if (sizeof...(Fs) > 0) text.resize(text.size() - 2);
        return text + ")";
    }
    /// The mask member, when there is one.
    const BvhCollisionMaskFilter* masks() const {
        if constexpr ((std::same_as<Fs, BvhCollisionMaskFilter> || ...)) {
            return &std::get<BvhCollisionMaskFilter>(members);
        } else {
            return nullptr;
        }
    }
};

/// The traversal filter and the pair filter of one BVH broad phase.
template <BvhTraversalFilter T, filter::ColliderPairFilter P>
struct BvhFilterSet {
    T traversal_filter;
    P pair_filter;

    std::string debug_text() const {
        return "BvhFilterSet { traversal_filter: " + traversal_filter.debug_text() +
               ", pair_filter: " + pair_filter.debug_text() + " }";
    }
};

}  // namespace rararerud_broadphase::broad_phase::bvh
