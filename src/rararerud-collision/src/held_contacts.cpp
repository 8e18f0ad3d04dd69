#include "held_contacts.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <variant>

namespace rararerud_collision::plugin {

namespace {

using rararerud_core::pipeline::constraints::buffer::UnilateralForceParams;
using low::data::ContactLambdaKey;

/// The farthest a sticking contact may slip, or its points move over either
/// body's surface, from where it stuck before it counts as sliding (or
/// rolling) and is anchored afresh where it touches now. It bounds the
/// speed at which the friction rows pull a slip back.
constexpr float kHeldSlipReach = 1e-4f;

/// The share of its bound at which a friction row's impulse counts as sliding.
constexpr float kSlidingShare = 0.999f;

/// The share of a held contact's slip its friction rows pull back each step.
constexpr float kSlipCorrection = 0.2f;

/// How much more a normal row's squared miss weighs than a slide row's in
/// the fit of a held island's slips: the fitted motion keeps the contacts'
/// normal distances, which a pull-back that turned a link into the floor or
/// off it would change.
constexpr float kNormalWeight = 100.0f;

/// The softness of a held contact's slide rows under the projected sweeps,
/// as a share of the inverse mass its normal row softens against.
constexpr float kHeldSoftness = 0.3f;

/// The share of `kHeldSlipReach` a held contact slips when its slide row's
/// impulse stands at the cone its last normal impulse gives.
constexpr float kHeldSlipShare = 0.25f;

/// The most a contact at its bound slides over one step while it creeps
/// (the most slip its held rows carry the cone at). A faster slide is a
/// landing's, which the reach anchors afresh within a few steps: moved on
/// too, the walker and the pile came to rest elsewhere.
constexpr float kMostCreep = kHeldSlipShare * kHeldSlipReach;

/// The signature of an island before its first held contact signs it (FNV-1a's offset).
constexpr std::uint64_t kSignatureSeed = 0xcbf29ce484222325ULL;

/// `signature` signed with `word` (FNV-1a).
std::uint64_t signed_with(std::uint64_t signature, std::uint32_t word) {
    constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    return (signature ^ word) * kPrime;
}

/// `signature` signed with a held contact's `anchor`, which is carried
/// unchanged from the build that anchored it: an island of the same held
/// contacts in the same order signs alike.
std::uint64_t signed_with(std::uint64_t signature, const low::data::SlipAnchors::Anchor& anchor) {
    signature = signed_with(signed_with(signature, anchor.lower), anchor.higher);
    for (const Eigen::Vector3f* point : {&anchor.on_a, &anchor.on_b}) {
        for (const float x : *point) signature = signed_with(signature, std::bit_cast<std::uint32_t>(x));
    }
    return signature;
}

/// The grid, in metres, on which a pressed contact that is not held signs its point.
constexpr float kSignedPointGrid = 1e-4f;

/// `signature` signed with a contact that is not held but pressed, whose
/// normal row then asks the fit to keep its distance: its pair and its point
/// on a grid of `kSignedPointGrid`.
std::uint64_t signed_with(std::uint64_t signature, const ContactLambdaKey& key, const Eigen::Vector3f& point) {
    signature = signed_with(signed_with(signature, static_cast<std::uint32_t>(key.lower)),
                            static_cast<std::uint32_t>(key.higher));
    for (const float x : point) {
        signature = signed_with(signature, static_cast<std::uint32_t>(std::lround(x / kSignedPointGrid)));
    }
    return signature;
}

/// The tangential vector whose component along slide axis k of `active`
/// (`axes`) is `along(k, axis)`. The slide axes lie evenly in the tangent
/// plane: their outer products sum to half their count (at least one) times
/// its projection.
template <class Along>
Eigen::Vector3f in_tangent_plane(const std::vector<low::data::SlideAxis>& axes, const low::data::ActiveContact& active,
                                 Along&& along) {
    Eigen::Vector3f sum = Eigen::Vector3f::Zero();
    for (std::uint32_t k = 0; k < active.slide_axes.count; ++k) {
        const low::data::SlideAxis& axis = vorrik_utils::check::at(axes, active.slide_axes.first + k);
        sum += along(k, axis) * axis.direction;
    }
    return sum * (2.0f / static_cast<float>(std::max<std::uint32_t>(active.slide_axes.count, 2)));
}

}  // namespace

UnilateralForceParams pulling_back(UnilateralForceParams params, float slip, float dt) {
    params.velocity_bias = kSlipCorrection * slip / dt;
    return params;
}

// The softness is `kHeldSoftness` of the inverse mass, at least the fixed
// thousandth of a friction row and at most the softness that carries the
// cone's impulse at `kHeldSlipShare` of the reach, so a contact pressed hard
// (a heavy box, a squeezed grip) still holds within it. At the fixed
// thousandth alone, against inverse masses near 1, a slip the sweeps did
// not answer holds as a stress a thousand times its pull-back, which the
// sweeps converge on only at the pace of that softness.
UnilateralForceParams within_cone(UnilateralForceParams params, float friction, float normal_impulse,
                                  float inverse_mass, float dt) {
    float softness = kHeldSoftness * inverse_mass;
    const float cone_slip = friction * normal_impulse * dt / kSlipCorrection;
    if (cone_slip > 0.0f) softness = std::min(softness, kHeldSlipShare * kHeldSlipReach / cone_slip);
    params.inv_eff_mass_add = std::max(params.inv_eff_mass_add, softness);
    const float room = params.inv_eff_mass_add * friction * normal_impulse;
    params.velocity_bias = std::clamp(params.velocity_bias, -room, room);
    return params;
}

// Each search starts past the last contact's impulses, where the next
// contact of the same pair mostly lies.
void HeldContacts::find_last_impulses() {
    last.clear();
    std::size_t from = 0;
    for (const low::data::ActiveContact& active : set.active_contacts) {
        if (active.contact >= set.contacts.size()) vorrik_utils::panic("invalid contact index");
        const low::data::ContactRecord& c = set.contacts[active.contact];
        const auto pair = low::data::OrderedPair::from({c.collider_a, c.collider_b});
        last.push_back(set.impulses.find_contact({pair.first, pair.second, c.feature_id, 0}, from));
    }
}

/// Whether the contact's last solve held it: pressed and, under Newton,
/// every slide row inside its bound. Under the projected sweeps a row at
/// its bound stays held: the pull-back itself takes lightly loaded corners
/// there, and anchored afresh each time their slips would change from step
/// to step.
bool HeldContacts::stuck(std::uint64_t i, const low::data::ActiveContact& active, float normal) const {
    if (!(normal > 0.0f)) return false;
    if (sweeps) return true;
    for (std::uint32_t k = 0; k < active.slide_axes.count; ++k) {
        const auto& axis = vorrik_utils::check::at(pipeline.constraints.slide_axes, active.slide_axes.first + k);
        if (std::abs(last_impulse(i, 1 + k)) >= kSlidingShare * axis.friction * normal) return false;
    }
    return true;
}

Eigen::Vector3f HeldContacts::carried_slip(std::uint64_t i, const low::data::ActiveContact& active) const {
    return in_tangent_plane(pipeline.constraints.slide_axes, active, [&](std::uint32_t k, const low::data::SlideAxis&) {
        return -(kFrictionSoftness * last_impulse(i, 1 + k) * dt / kSlipCorrection);
    });
}

bool HeldContacts::slid_at_bound(std::uint64_t i, const low::data::ActiveContact& active, float normal) const {
    for (std::uint32_t k = 0; k < active.slide_axes.count; ++k) {
        const auto& axis = vorrik_utils::check::at(pipeline.constraints.slide_axes, active.slide_axes.first + k);
        const float impulse = last_impulse(i, 1 + k);
        if (std::abs(impulse) >= kSlidingShare * axis.friction * normal && impulse * axis.velocity < 0.0f) return true;
    }
    return false;
}

Eigen::Vector3f HeldContacts::slid_over_step(const low::data::ActiveContact& active) const {
    return in_tangent_plane(pipeline.constraints.slide_axes, active,
                            [&](std::uint32_t, const low::data::SlideAxis& axis) { return axis.velocity * dt; });
}

bool HeldContacts::island_slid(std::span<const std::uint64_t> island) const {
    bool any = false;
    for (const std::uint64_t i : island) {
        const low::data::ActiveContact& active = set.active_contacts[i];
        const low::data::ContactRecord& c = vorrik_utils::check::at(set.contacts, active.contact);
        // Two links of one articulation slide on each other as it folds: the
        // island has not slid on what holds it.
        if (of_one_articulation(scene, c.link_a, c.link_b)) continue;
        const low::data::ForceEntry& entry =
            vorrik_utils::check::at(pipeline.constraints.force_entries, active.force_entry);
        if (!anchored(active, c, entry, false)) continue;
        const float normal = last_impulse(i, 0);
        if (!(normal > 0.0f)) continue;
        if (!slid_at_bound(i, active, normal) || slid_over_step(active).norm() > kMostCreep) return false;
        any = true;
    }
    return any;
}

/// The tangential slip of the contact between `p` (on link a) and `q`
/// (on link b), whose normal row's last impulse was `normal`, since it
/// stuck (`held`: `stuck`), none when it rolled, slid while the sweeps solve
/// the rows, or is new; the contact is anchored for the next build either
/// way, and a held one signs `signature` with its anchor. Under Newton a
/// pressed contact that reached its bound is anchored afresh holding the
/// slip its last impulses account for: anchored with none, a block on a
/// slope whose lightly loaded corners came to their bound every few steps
/// crept down by that slip each time (20 µm in 10 s at 80 % of its cone).
/// When its island crept at its cone and it slid at its bound (`slide`), its
/// anchor moves on by what it slid over the last step.
std::optional<Eigen::Vector3f> HeldContacts::held_slip(std::uint64_t i, const low::data::ContactRecord& c,
                                                       const ContactLambdaKey& key,
                                                       const low::data::ActiveContact& active, const Eigen::Vector3f& p,
                                                       const Eigen::Vector3f& q, float normal, bool held, bool slide,
                                                       std::uint64_t& signature) {
    const auto& pose_a = vorrik_utils::check::at(poses, c.link_a);
    const auto& pose_b = vorrik_utils::check::at(poses, c.link_b);
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
    vorrik_utils::check::that(key.higher <= kMost, "key.higher <= kMost");
    const auto lower = static_cast<std::uint32_t>(key.lower);
    const auto higher = static_cast<std::uint32_t>(key.higher);
    low::data::SlipAnchors::Anchor now{lower, higher, low::data::to_link(pose_a, p), low::data::to_link(pose_b, q)};
    std::optional<Eigen::Vector3f> slip;
    if (held) {
        // A pair's contacts are found by place: their feature ids follow
        // the narrow phase's order, which changes at rest.
        const low::data::SlipAnchors::Anchor* nearest = nullptr;
        float nearest_distance = std::numeric_limits<float>::infinity();
        for (const auto& kept : set.slip_anchors.of_pair(lower, higher)) {
            const float distance = std::max((kept.on_a - now.on_a).norm(), (kept.on_b - now.on_b).norm());
            if (distance <= kHeldSlipReach && distance < nearest_distance) {
                nearest = &kept;
                nearest_distance = distance;
            }
        }
        if (nearest != nullptr) {
            const Eigen::Vector3f on_b = low::data::to_world(pose_b, nearest->on_b);
            const Eigen::Vector3f apart = on_b - low::data::to_world(pose_a, nearest->on_a);
            const auto tangential = [&](const Eigen::Vector3f& v) {
                return Eigen::Vector3f(v - c.normal * c.normal.dot(v));
            };
            // The reach is judged between the anchors' points. The slip
            // pulled back is summed from what the contact slid: far from
            // the origin the points' float step is coarser than the slip the
            // pull-back answers, and a humanoid lying 23 m out crept, its
            // ankles turning back and forth, where at the origin it rests.
            if (tangential(apart).norm() <= kHeldSlipReach) {
                now = *nearest;
                const Eigen::Vector3f slid = slid_over_step(active);
                if (slide) now.on_b = low::data::to_link(pose_b, on_b - slid);
                now.slip = tangential(slide ? nearest->slip : Eigen::Vector3f(nearest->slip + slid));
                slip = now.slip;
            }
        }
    } else if (normal > 0.0f) {
        slip = carried_slip(i, active);
        now.on_b = low::data::to_link(pose_b, q + *slip);
        now.slip = *slip;
    }
    set.slip_anchors.keep(now);
    if (slip) signature = signed_with(signature, now);
    return slip;
}

/// Whether the slide rows of `active` pull back its slip. Between two links
/// of one articulation that overlap at the reference pose the friction rows
/// keep their fixed bounds or their softness alone. `Hard` contacts are not
/// anchored: the sweeps do not converge on a tall `Hard` stack, which its
/// slips pulled back set rocking.
bool HeldContacts::anchored(const low::data::ActiveContact& active, const low::data::ContactRecord& c,
                            const low::data::ForceEntry& entry, bool overlapping) const {
    const auto& moving = pipeline.surface_vels;
    return active.slide_axes.present && moving.find(c.link_a, active.contact).empty() &&
           moving.find(c.link_b, active.contact).empty() && !overlapping &&
           !std::holds_alternative<low::data::ConstraintForceModel::Hard>(entry.model.value);
}

void HeldContacts::measure_slips(std::span<const std::uint64_t> island) {
    bool any = false;
    // Whether no contact of the island slid or rolled while pressed, and the
    // island's signature then; whether its articulations held still since
    // the masses were taken.
    const bool slide = sweeps && island_slid(island);
    bool unslipped = !slide;
    bool still = masses != nullptr;
    std::uint64_t signature = kSignatureSeed;
    std::size_t held_rows = 0;
    for (const std::uint64_t i : island) {
        const low::data::ActiveContact& active = set.active_contacts[i];
        if (active.contact >= set.contacts.size()) vorrik_utils::panic("invalid contact index");
        const low::data::ContactRecord& c = set.contacts[active.contact];
        const low::data::ForceEntry& entry =
            vorrik_utils::check::at(pipeline.constraints.force_entries, active.force_entry);
        const auto pair = low::data::OrderedPair::from({c.collider_a, c.collider_b});
        const bool overlapping = of_one_articulation(scene, c.link_a, c.link_b) && overlaps.contains(pair);
        still = still && !masses->moved(c.link_a) && !masses->moved(c.link_b);
        const ContactLambdaKey key{pair.first, pair.second, c.feature_id, 0};
        const float normal = last_impulse(i, 0);
        const bool pressed = normal > 0.0f;
        holds[i] = SlideHold::kFree;
        // A contact that did not press asks nothing of the fit, nor changes
        // it as it comes and goes (the walker's knee touching its shin).
        if (!anchored(active, c, entry, overlapping)) {
            if (pressed) signature = signed_with(signature, key, c.point);
            continue;
        }
        const auto [p, q] = low::data::contact_anchors(c, entry.band);
        const bool held = stuck(i, active, normal);
        // A contact of a creeping island that held keeps its anchor: its
        // slip is the softness's, which the pull-back is for.
        const bool slid = slide && slid_at_bound(i, active, normal);
        const std::optional<Eigen::Vector3f> since = held_slip(i, c, key, active, p, q, normal, held, slid, signature);
        holds[i] = since ? SlideHold::kHeld : SlideHold::kAnchored;
        any = any || since.has_value();
        // One anchored afresh at its bound slid too.
        if (!since || !held) unslipped = unslipped && !pressed;
        if (!since && pressed) signature = signed_with(signature, key, c.point);
        for (std::uint64_t k = 0; k < active.slide_axes.count; ++k) {
            const auto& axis = vorrik_utils::check::at(pipeline.constraints.slide_axes, active.slide_axes.first + k);
            vorrik_utils::check::at(slips, active.slide_axes.first + k) = since ? axis.direction.dot(*since) : 0.0f;
        }
        if (since) held_rows += active.slide_axes.count;
    }
    if (!any) return;
    if (unslipped && still && project_through_kept_fit(island, signature, held_rows)) return;
    if (!fit_slips(island) || !unslipped) return;
    fit.project(measured);
    set.held_slips.keep(signature, held_rows, measured);
}

bool HeldContacts::project_through_kept_fit(std::span<const std::uint64_t> island, std::uint64_t signature,
                                       std::size_t held_rows) {
    const auto projection = set.held_slips.find(signature, held_rows);
    if (!projection) return false;
    measured.clear();
    for_each_held_slip(island, [&](float slip) { measured.push_back(slip); });
    std::size_t k = 0;
    for_each_held_slip(island, [&](float& slip) {
        double fitted = 0.0;
        for (std::size_t l = 0; l < held_rows; ++l) fitted += (*projection)[k * held_rows + l] * measured[l];
        slip = static_cast<float>(fitted);
        ++k;
    });
    set.held_slips.keep(signature, held_rows, *projection);
    return true;
}

bool HeldContacts::fit_slips(std::span<const std::uint64_t> island) {
    fit.begin(columns);
    for (const std::uint64_t i : island) {
        const low::data::ActiveContact& active = set.active_contacts[i];
        const low::data::ContactRecord& c = set.contacts[active.contact];
        const low::data::ForceEntry& entry =
            vorrik_utils::check::at(pipeline.constraints.force_entries, active.force_entry);
        rows.pair_paths(c);
        const auto [p, q] = low::data::contact_anchors(c, entry.band);
        if (last_impulse(i, 0) > 0.0f) {
            fit.ask(rows.row_along(c.normal, p, q), kNormalWeight, 0.0f, false);
        }
        if (holds[i] == SlideHold::kHeld) {
            for (std::uint64_t k = 0; k < active.slide_axes.count; ++k) {
                const auto& axis =
                    vorrik_utils::check::at(pipeline.constraints.slide_axes, active.slide_axes.first + k);
                fit.ask(rows.row_along(axis.direction, p, q), 1.0f, slips[active.slide_axes.first + k], true);
            }
        }
        // A larger island's slips are pulled back as measured.
        if (fit.overflowed()) return false;
    }
    if (!fit.solve()) return false;
    std::size_t kept = 0;
    for_each_held_slip(island, [&](float& slip) { slip = fit.fitted(kept++); });
    return true;
}

}  // namespace rararerud_collision::plugin
