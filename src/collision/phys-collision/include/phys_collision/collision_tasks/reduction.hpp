#pragma once

// Pair keys and the routing of finished pairs. Every pair the narrow phase
// tests holds a key issued here. A direct pair goes straight to the caller's
// callback; the sub-pairs of a concave pair (one per height-field triangle)
// share one key, gather their contacts, and are reduced to one manifold when
// the last of them reports.

#include "phys_collision/collision_tasks/pairs.hpp"
#include "phys_collision/concave_manifold.hpp"
#include "phys_collision/convex_contact_manifold.hpp"

#include "vorrik_utils/slab.hpp"
#include "vorrik_utils/small_vector.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <variant>
#include <vector>

namespace phys_collision::collision_tasks {

using PairManifold =
    std::variant<std::reference_wrapper<const ConvexContactManifold>, std::reference_wrapper<const ConcaveManifold>>;

/// Receives every finished pair that has at least one contact.
class CollisionCallBack {
public:
    virtual ~CollisionCallBack() = default;
    virtual void on_pair_complete(std::uint64_t user_value, const PairManifold& manifold) = 0;
};

enum class Routing : std::uint8_t { Direct = 0, Concave = 1 };

struct PairKeyEntry {
    std::uint64_t user_value = 0;
    PairKey reduction = NONE_PAIR_KEY;
    Routing routing = Routing::Direct;
};

struct ConcaveReduction {
    std::uint64_t expected = 0;
    std::uint64_t completed = 0;
    /// Its gathered contacts: a buffer of the context's pool.
    std::size_t buffer = 0;
};

/// A gathered contact's index with its running score.
struct ScoredContact {
    std::size_t index;
    float score;
};

using ContactBuffer = vorrik_utils::SmallVector<ConcaveContact, 16>;
using ScoredContacts = vorrik_utils::SmallVector<ScoredContact, 16>;

/// Reduces gathered concave contacts to at most four.
ConcaveManifold reduce_concave_contacts(std::span<const ConcaveContact> contacts);
/// The same in the caller's `scratch`, which keeps its room between calls.
ConcaveManifold reduce_concave_contacts(std::span<const ConcaveContact> contacts, ScoredContacts& scratch);

class BatchesReductionContext {
public:
    BatchesReductionContext();

    /// A key routed directly, handing `user_value` back with the pair's manifold.
    PairKey create_reduction_pair(std::uint64_t user_value);
    /// Marks a live key concave, with a fresh reduction.
    void set_to_concave_reduction(PairKey key);
    /// Sets how many sub-pairs of a concave key will report.
    void set_reduction_pair_count(PairKey key, std::uint64_t count);

    /// The user value a live key was issued with.
    std::uint64_t user_value(PairKey key) { return entry(key).user_value; }

    /// Routes one finished pair; keeps a copy of what it needs.
    void on_pair_complete(PairKey key, const ConvexContactManifold& manifold, CollisionCallBack& callback);

    /// Vacates every key and reduction; the keys of the next step start again at index 0.
    void reset();

private:
    PairKeyEntry& entry(PairKey key);
    ConcaveReduction& reduction(PairKey key);

    vorrik_utils::Slab<PairKey, PairKeyEntry> pairs_;
    vorrik_utils::Slab<PairKey, ConcaveReduction> reductions_;
    // Contact buffers outlive the reductions that use them, so that a
    // warmed-up step gathers and reduces without allocating.
    std::vector<ContactBuffer> buffers_;
    std::size_t buffers_in_use_ = 0;
    ScoredContacts scratch_;
};

}  // namespace phys_collision::collision_tasks
