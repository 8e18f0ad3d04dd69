/*
 * Routes finished convex manifolds to a callback, either directly or gathered into one reduced
 * manifold per concave pair. A key is created first, then switched to concave and given its
 * expected count; each completion adds contacts to the key's buffer, and the one that reaches the
 * count triggers the reduction and the callback. The reduction picks the deepest contact and then
 * adds others that are deep and far from those already picked.
 */
#include "phys_collision/collision_tasks/reduction.hpp"

#include "vorrik_utils/check.hpp"

#include <cmath>
#include <limits>

namespace phys_collision::collision_tasks {

namespace {

constexpr std::size_t INITIAL_ROOM = 1024;
constexpr float LOWEST = std::numeric_limits<float>::lowest();

// Position along one fixed skew direction, used to find an extreme point and to separate contacts
// of equal depth.
float projection(const Eigen::Vector3f& p) { return 0.8991f * p.x() + 0.4103f * p.y() + 0.1526f * p.z(); }

}  // namespace

BatchesReductionContext::BatchesReductionContext()
    : pairs_(vorrik_utils::Slab<PairKey, PairKeyEntry>::with_capacity(INITIAL_ROOM)),
      reductions_(vorrik_utils::Slab<PairKey, ConcaveReduction>::with_capacity(INITIAL_ROOM)) {}

PairKey BatchesReductionContext::create_reduction_pair(std::uint64_t user_value) {
    return pairs_.insert(PairKeyEntry{user_value, NONE_PAIR_KEY, Routing::Direct});
}

PairKeyEntry& BatchesReductionContext::entry(PairKey key) {
    PairKeyEntry* found = pairs_.get(key);
    if (found == nullptr) vorrik_utils::panic("pair key {:#x} is not live", key);
    return *found;
}

ConcaveReduction& BatchesReductionContext::reduction(PairKey key) {
    ConcaveReduction* found = reductions_.get(key);
    if (found == nullptr) vorrik_utils::panic("reduction key {:#x} is not live", key);
    return *found;
}

// Call before the pair's first completion, since a key starts out as direct.
void BatchesReductionContext::set_to_concave_reduction(PairKey key) {
    PairKeyEntry& pair = entry(key);
    pair.routing = Routing::Concave;
    // Buffers outlive `reset`, which only rewinds the counter, so later rounds reuse them;
    // clearing on reuse removes leftover contacts.
    if (buffers_in_use_ == buffers_.size()) buffers_.emplace_back();
    buffers_[buffers_in_use_].clear();
    pair.reduction = reductions_.insert(ConcaveReduction{0, 0, buffers_in_use_++});
}

// Must be set before the last completion arrives, because only a completion compares the counts. A
// count of 0 never matches, as `completed` is already 1 at the first comparison.
void BatchesReductionContext::set_reduction_pair_count(PairKey key, std::uint64_t count) {
    reduction(entry(key).reduction).expected = count;
}

void BatchesReductionContext::on_pair_complete(PairKey key, const ConvexContactManifold& manifold,
                                               CollisionCallBack& callback) {
    const PairKeyEntry& pair = entry(key);
    if (pair.routing == Routing::Direct) {
        // The callback gets a reference; for a reduced result it points to a local, valid only
        // during the call.
        if (manifold.count >= 1) callback.on_pair_complete(pair.user_value, std::cref(manifold));
        return;
    }
    ConcaveReduction& gathered = reduction(pair.reduction);
    ContactBuffer& contacts = buffers_[gathered.buffer];
    // Empty manifolds count as well, otherwise the expected total would never be reached.
    ++gathered.completed;
    for (std::size_t i = 0; i < manifold.count; ++i) {
        const ContactPoint& c = manifold.contacts[i];
        contacts.push_back(ConcaveContact{manifold.offset, manifold.normal, c.offset, c.depth, c.feature_id});
    }
    if (gathered.completed != gathered.expected) return;
    const ConcaveManifold result = reduce_concave_contacts({contacts.begin(), contacts.end()}, scratch_);
    if (result.count > 0) callback.on_pair_complete(pair.user_value, std::cref(result));
    // Leaves the key ready for another round once a new count is set.
    gathered.expected = 0;
    gathered.completed = 0;
    contacts.clear();
}

void BatchesReductionContext::reset() {
    pairs_.reset();
    reductions_.reset();
    buffers_in_use_ = 0;
}

ConcaveManifold reduce_concave_contacts(std::span<const ConcaveContact> contacts) {
    ScoredContacts scratch;
    return reduce_concave_contacts(contacts, scratch);
}

ConcaveManifold reduce_concave_contacts(std::span<const ConcaveContact> contacts, ScoredContacts& candidates) {
    ConcaveManifold result;
    if (contacts.empty()) return result;

    std::size_t lowest = 0;
    float m = projection(contacts[0].point);
    for (std::size_t j = 1; j < contacts.size(); ++j) {
        const float s = projection(contacts[j].point);
        if (s < m) lowest = j, m = s;
    }
    // The contact lowest in the projection lies at the edge of the cloud, so the farthest distance
    // from it is a usable measure of the cloud's size.
    const Eigen::Vector3f anchor = contacts[lowest].point;
    float d2 = 0.0f;
    for (const ConcaveContact& c : contacts) d2 = std::fmax(d2, (c.point - anchor).squaredNorm());
    const float extent = std::sqrt(d2);

    candidates.clear();
    for (std::size_t j = 0; j < contacts.size(); ++j) {
        const ConcaveContact& c = contacts[j];
        // The bonus breaks ties between penetrating contacts: depth 0.02, projection 0.5 above the
        // lowest and extent 2 score 0.021. Separated contacts get none.
        const float score = c.depth > 0.0f ? c.depth + (projection(c.point) - m) * 0.001f * extent : c.depth;
        candidates.push_back({j, score});
    }

    const auto append = [&](std::size_t position) {
        result.contacts[result.count++] = contacts[candidates.remove(position).index];
    };

    std::size_t best = candidates.size();
    float best_score = LOWEST;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].score > best_score) best = i, best_score = candidates[i].score;
    }
    // Reached when no score exceeds the lowest float, for instance if all are NaN.
    if (best == candidates.size()) return result;
    append(best);

    // Contacts that all but coincide are represented by the deepest alone.
    if (extent >= 1e-6f) {
        const float k = 400.0f / extent;
        while (result.count < ConcaveManifold::MAX_CONTACTS && !candidates.empty()) {
            const ConcaveContact& last = result.contacts[result.count - 1];
            candidates.retain([&](ScoredContact& candidate) {
                const ConcaveContact& c = contacts[candidate.index];
                // Squared distance to the last pick relative to the cloud's size; at or below 0
                // for practically the same place.
                const float a = ((last.point - c.point).squaredNorm() - 1e-6f * d2) / d2;
                // Positive only once the normals differ by more than a cosine of 0.99999.
                const float b = (last.normal.dot(c.normal) - 0.99999f) * -1.00001f;
                // A contact that shares the last one's normal still counts when it lies
                // apart from it: flat ground gives every contact the same normal.
                const float v = b > 0.0f ? std::fmin(std::fmax(a, b), a * b) : a;
                // Depth scales the weight: with extent 2, k is 200, so depth 0.01 triples v, while
                // a gap over 0.005 makes the weight negative and drops the contact.
                const float w = v < 0.0f ? 0.0f : (c.depth * k + 1.0f) * v;
                // Written as a negation so that a NaN weight is dropped too.
                if (!(w > 1e-6f)) return false;
                // The score can only fall, so a candidate close to any earlier pick stays low
                // although each pass compares with the last pick alone.
                candidate.score = std::fmin(candidate.score, w);
                return true;
            });
            std::size_t pick = candidates.size();
            float pick_score = LOWEST;
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                if (candidates[i].score > pick_score) pick = i, pick_score = candidates[i].score;
            }
            if (pick == candidates.size()) break;
            append(pick);
        }
    }
    vorrik_utils::check::that(result.count > 0, "result.count > 0");
    vorrik_utils::check::that(result.count <= ConcaveManifold::MAX_CONTACTS,
                              "result.count <= ConcaveManifold::MAX_CONTACTS");
    return result;
}

}  // namespace phys_collision::collision_tasks
