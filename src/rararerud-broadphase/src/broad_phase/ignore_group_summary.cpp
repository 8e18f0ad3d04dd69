/*
 * Folds the ignore groups of many colliders into one of four kinds, where Empty is the neutral
 * start and Mixed, once reached, stays.
 */
#include "rararerud_broadphase/broad_phase/bvh_filter.hpp"

namespace rararerud_broadphase::broad_phase::bvh {

IgnoreGroupSummary IgnoreGroupSummary::with_collider(const std::optional<IgnoreCollisionGroup>& g) const {
    // The first collider decides the kind. After Single 3, another collider of group 3 keeps
    // Single 3, while group 5 or no group gives Mixed.
    if (kind == Kind::Empty) return g ? single(*g) : ungrouped();
    if (g) return kind == Kind::Single && group == *g ? *this : mixed();
    return kind == Kind::Ungrouped ? *this : mixed();
}

IgnoreGroupSummary IgnoreGroupSummary::merged(const IgnoreGroupSummary& other) const {
    switch (other.kind) {
        case Kind::Empty:
            return *this;
        case Kind::Ungrouped:
            return kind == Kind::Empty || kind == Kind::Ungrouped ? other : mixed();
        case Kind::Single:
            return kind == Kind::Empty || (kind == Kind::Single && group == other.group) ? other : mixed();
        case Kind::Mixed:
            return mixed();
    }
    return mixed();
}

}  // namespace rararerud_broadphase::broad_phase::bvh
