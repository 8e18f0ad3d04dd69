#pragma once

// Collider pair filters, asked for every candidate pair before it is
// reported. A `PairFilters` tuple asks its members in order and rejects at
// the first that rejects, so cheap filters go first.

#include "rararerud_core/utils/ordered_pair.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace rararerud_broadphase::broad_phase::filter {

using rararerud_core::utils::OrderedPair;

/// A collider's collide-group and collide-with masks, as the pair filters
/// read them: a compact copy of the collider table's masks.
using CollisionMasks = std::array<std::uint32_t, 2>;

/// A self-collision group: the index of the topmost user-facing link, above
/// a collider, whose self-collision switch is set.
using IgnoreCollisionGroup = std::uint64_t;

struct OrderedPairHash {
    std::size_t operator()(const OrderedPair& p) const noexcept {
        return static_cast<std::size_t>((p.first * 0x9E3779B97F4A7C15ULL) ^ (p.second + 0x632BE59BD9B4E019ULL));
    }
};

/// Collider pairs that must not collide.
struct CollisionIgnores {
    std::unordered_set<OrderedPair, OrderedPairHash> pairs;
};

template <class F>
concept ColliderPairFilter = requires(const F& f, std::span<const CollisionMasks> masks, std::uint64_t i) {
    { f.accept_pair(masks, i, i) } -> std::same_as<bool>;
    { f.debug_text() } -> std::convertible_to<std::string>;
};

/// Accepts everything (also the traversal filter that never prunes).
struct AllPairs {
    bool accept_pair(std::span<const CollisionMasks>, std::uint64_t, std::uint64_t) const { return true; }
    bool accept_subtree(std::uint64_t) const { return true; }
    bool accept_subtree_pair(std::uint64_t, std::uint64_t) const { return true; }
    bool accept_self_pair(std::uint64_t, std::uint64_t) const { return true; }
    bool accept_self_subtree(std::uint64_t, std::uint64_t) const { return true; }
    std::string debug_text() const { return "AllPairs"; }
};

/// Rejects two colliders of one self-collision group.
struct DisableSelfCollisionPairFilter {
    std::vector<std::optional<IgnoreCollisionGroup>> collider_ignore_groups;

    bool accept_pair(std::span<const CollisionMasks>, std::uint64_t i, std::uint64_t j) const {
        const auto& a = collider_ignore_groups[i];
        const auto& b = collider_ignore_groups[j];
        return !(a && b && *a == *b);
    }
    std::string debug_text() const { return "DisableSelfCollisionPairFilter"; }
};

/// Accepts when one collider's group meets the other's collide-with mask, in
/// either direction.
struct CollisionMaskPairFilter {
    bool accept_pair(std::span<const CollisionMasks> masks, std::uint64_t i, std::uint64_t j) const {
        const CollisionMasks& a = masks[i];
        const CollisionMasks& b = masks[j];
        return ((a[0] & b[1]) | (a[1] & b[0])) != 0;
    }
    std::string debug_text() const { return "CollisionMaskPairFilter"; }
};

/// Rejects the ignored pairs; an empty set accepts without hashing.
struct CollisionIgnorePairFilter {
    CollisionIgnores collision_ignores;

    bool accept_pair(std::span<const CollisionMasks>, std::uint64_t i, std::uint64_t j) const {
        if (collision_ignores.pairs.empty()) return true;
        return !collision_ignores.pairs.contains(OrderedPair::from({i, j}));
    }
    std::string debug_text() const { return "CollisionIgnorePairFilter"; }
};

/// Filters asked in order; the first rejection rejects.
template <ColliderPairFilter... Fs>
struct PairFilters {
    std::tuple<Fs...> members;

    bool accept_pair(std::span<const CollisionMasks> masks, std::uint64_t i, std::uint64_t j) const {
        return std::apply([&](const Fs&... f) { return (f.accept_pair(masks, i, j) && ...); }, members);
    }
    std::string debug_text() const {
        std::string text = "(";
        std::apply([&](const Fs&... f) { ((text += f.debug_text(), text += ", "), ...); }, members);
        if (sizeof...(Fs) > 0) text.resize(text.size() - 2);
        return text + ")";
    }
};

/// The filter triple of the grid and brute-force broad phases and of the full BVH variant.
using FullPairFilter = PairFilters<DisableSelfCollisionPairFilter, CollisionMaskPairFilter, CollisionIgnorePairFilter>;

}  // namespace rararerud_broadphase::broad_phase::filter
