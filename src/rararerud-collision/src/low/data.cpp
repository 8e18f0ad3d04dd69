/*
 * Implements the stored contact data and the lookups over it. Impulses are collected by pushes in
 * any order, then sorted and reduced to one per key by finish; the searches are binary and give
 * right answers only after that. The pair lookup likewise needs a pair map sorted by pair, which
 * the detector leaves behind at the end of a run.
 */
#include "rararerud_collision/low/data.hpp"

#include "lower_bound_from.hpp"

#include "vorrik_utils/check.hpp"
#include "vorrik_utils/error.hpp"
#include "vorrik_utils/mem/room.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <tuple>

namespace rararerud_collision::low::data {

// With a band equal to the pair's margin this undoes the shift that Callback::on_pair_complete
// puts into point and depth. For normal z, point z = 0, depth -0.3 and band 0.2, the first anchor
// lies at 0.1 and the second at 0.1 + (-0.3 + 0.2) = 0.
ContactAnchors contact_anchors(const ContactRecord& c, float band) {
    const Eigen::Vector3f a = c.point + (band / 2.0f) * c.normal;
    return {a, a + (c.depth + band) * c.normal};
}

// Local index k runs over the normal, then the slide, spin and roll axes, and an absent group
// takes up no index. With two slide axes and a spin axis, k = 3 leaves rest = 2, the slide group
// takes off 2, and the spin axis is returned; k = 4 gives the first roll axis. Rows must be
// numbered in this same order.
Eigen::Vector3f ActiveContact::get_axis(std::uint64_t k, std::span<const ContactRecord> contacts,
                                        const ContactConstraints& constraints) const {
    if (k == 0) return vorrik_utils::check::at(contacts, contact).normal;
    std::uint64_t rest = k - 1;
    if (slide_axes.present) {
        if (rest < slide_axes.count) return vorrik_utils::check::at(constraints.slide_axes, slide_axes.first + rest).direction;
        rest -= slide_axes.count;
    }
    if (spin_axis.present) {
        if (rest == 0) return vorrik_utils::check::at(constraints.spin_axes, spin_axis.first).axis;
        rest -= 1;
    }
    if (roll_axes.present && rest < roll_axes.count) {
        return vorrik_utils::check::at(constraints.roll_axes, roll_axes.first + rest).direction;
    }
    vorrik_utils::panic(fmt::format("local_constraint_index {} out of range for active contact {}", k, contact));
}

void ContactConstraints::clear() {
    force_entries.clear();
    slide_axes.clear();
    spin_axes.clear();
    roll_axes.clear();
}

void ColliderToContactMap::clear(std::uint64_t num_colliders) {
    entries.clear();
    heads.assign(num_colliders, Head{});
}

void ImpulseMap::reserve(std::size_t n) { vorrik_utils::mem::make_room(entries_, n); }

namespace {

constexpr std::uint64_t kMostStored = std::numeric_limits<std::uint32_t>::max();

// The casts would cut off high bits, so callers first check both colliders against kMostStored;
// otherwise two different pairs could end up with the same key.
ImpulseMap::StoredKey stored(const ContactLambdaKey& key) {
    return {static_cast<std::uint32_t>(key.lower), static_cast<std::uint32_t>(key.higher), key.feature_id,
            key.sub_index};
}

}  // namespace

void ImpulseMap::push(const ContactLambdaKey& key, float lambda) {
    // The entry's order is the size before the push, so a size equal to the limit still fits.
    if (entries_.size() > kMostStored) {
        vorrik_utils::panic("impulse map holds {} entries, more than its push order counts", entries_.size());
    }
    if (key.lower > kMostStored || key.higher > kMostStored) {
        vorrik_utils::panic("impulse map key of colliders {} and {} does not fit four bytes", key.lower, key.higher);
    }
    entries_.push_back({stored(key), lambda, static_cast<std::uint32_t>(entries_.size())});
}

void ImpulseMap::finish() {
    // Later pushes win: order equal keys by position, keep the last of each run.
    // The key's fields and the position compared in one pass, in that order.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        // With pushes K = 1, J = 2, K = 3, the sort gives J, K = 1, K = 3, and the loop below
        // drops K = 1. The order field is needed because std::sort doesn't keep equal keys in
        // place.
        return std::tie(a.key.lower, a.key.higher, a.key.feature_id, a.key.sub_index, a.order) <
               std::tie(b.key.lower, b.key.higher, b.key.feature_id, b.key.sub_index, b.order);
    });
    // Compacts in place: out never runs ahead of it, so no entry is overwritten before it has been
    // read.
    auto out = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const auto next = it + 1;
        if (next != entries_.end() && next->key == it->key) continue;
        *out++ = *it;
    }
    entries_.erase(out, entries_.end());
}

std::optional<float> ImpulseMap::find(const ContactLambdaKey& key) const {
    // No key beyond four bytes was ever stored.
    if (key.lower > kMostStored || key.higher > kMostStored) return std::nullopt;
    const StoredKey k = stored(key);
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), k,
                                     [](const Entry& e, const StoredKey& s) { return e.key < s; });
    if (it == entries_.end() || it->key != k) return std::nullopt;
    return it->lambda;
}

// Returns the run of entries that share the colliders and feature id, whatever their sub_index;
// the one in the key is ignored. On return `from` is the end of that run, or the insertion point
// if nothing matched, ready to be the next hint. A key too large to be stored leaves it as it was.
ImpulseMap::ContactImpulses ImpulseMap::find_contact(const ContactLambdaKey& key, std::size_t& from) const {
    if (key.lower > kMostStored || key.higher > kMostStored) return {};
    const StoredKey first = stored({key.lower, key.higher, key.feature_id, 0});
    // The hint is clamped because it may come from a longer list. A poor hint costs time but
    // doesn't change the result.
    const auto begin = lower_bound_from(entries_.begin(), entries_.end(),
                                        entries_.begin() + std::ptrdiff_t(std::min(from, entries_.size())), first,
                                        [](const Entry& e, const StoredKey& s) { return e.key < s; });
    auto end = begin;
    while (end != entries_.end() && end->key.lower == first.lower && end->key.higher == first.higher &&
           end->key.feature_id == first.feature_id) {
        ++end;
    }
    from = static_cast<std::size_t>(end - entries_.begin());
    return ContactImpulses(std::span(begin, end));
}

// The returned pointer leads into pair_map, so it must not be kept across a clear or a new
// detection.
const PairContacts* ContactSet::find_pair(const OrderedPair& pair) const {
    const auto it = std::lower_bound(pair_map.begin(), pair_map.end(), pair,
                                     [](const auto& e, const OrderedPair& p) { return e.first < p; });
    if (it == pair_map.end() || it->first != pair) return nullptr;
    return &it->second;
}

void ContactSet::clear_contacts() {
    contacts.clear();
    active_contacts.clear();
    contact_to_active.clear();
    pair_map.clear();
    slide_axis_count = 0;
    spin_axis_count = 0;
    roll_axis_count = 0;
}

// Heads are emptied here, not refilled, so ColliderToContactMap::clear has to size them again
// before they are indexed by collider.
void ContactPipelineData::clear() {
    constraints.clear();
    collider_to_contact.entries.clear();
    collider_to_contact.heads.clear();
    rows.clear();
    surface_vels.clear();
    forces.forces.clear();
    forces.torques.clear();
}

}  // namespace rararerud_collision::low::data
