#include "rararerud_collision/plugin.hpp"

#include "rararerud_collision/low/data.hpp"
#include "rararerud_collision/low/model.hpp"

#include "held_contacts.hpp"
#include "link_pair_rows.hpp"
#include "reference_mass.hpp"

#include "rararerud_core/model/link.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/constraints/buffer.hpp"
#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/pipeline/constraints/force.hpp"
#include "rararerud_core/pipeline/constraints/island.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/pipeline/inertia_force.hpp"
#include "rararerud_core/pipeline/world_or_model.hpp"
#include "rararerud_core/query.hpp"
#include "rararerud_core/solver/types.hpp"
#include "vorrik_utils/check.hpp"
#include "vorrik_utils/mem/room.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace rararerud_collision::plugin {

namespace {

namespace rc = rararerud_core;
namespace cons = rc::pipeline::constraints;
using cons::buffer::PairDofRow;
using cons::buffer::UnilateralForceParams;
using low::data::ContactData;
using low::data::ReferenceMassMemory;
using Masses = ReferenceMassMemory::Masses;
using MassKey = ReferenceMassMemory::Key;
using Placement = ReferenceMassMemory::Placement;
using low::data::ContactPipelineData;
using low::data::ContactRowKind;
using rc::model::scene::LinkTraversalPath;
using SparseRow = std::vector<std::pair<std::uint64_t, float>>;

constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// The least overlap a `Hard` contact holds when its band is thinner than
/// twice this: it keeps a contact without margin detected while it rests.
/// It is also the least depth over which a `Hard` row holds surfaces where
/// they are before it pushes them out.
constexpr float kHardContactSlop = 1e-4f;

/// The deepest error a `Hard` normal row, or a soft one between two links of
/// one articulation, pushes against. Meshes that interpenetrate at their
/// authored pose (robot links overlapping by centimetres) would otherwise be
/// pushed apart at a rate growing with their overlap; beyond this depth they
/// are pushed out at the rate of this depth. A soft row between two bodies
/// is not cut: it is a spring of the stiffness its model gives at every
/// depth.
constexpr float kDeepestCorrectedError = 0.005f;

/// The error of a `Hard` row at `separation` within a band of `band`. The
/// row lets surfaces come together down to halfway into the band rather than
/// its edge, where the narrow phase stops seeing them and lightly loaded
/// corners would drop in and out. Surfaces nearer than that are held where
/// they are until they overlap, and at least `kHardContactSlop` deeper: a
/// push-out there would throw up boxes stacked touching in a margin, and
/// without a margin throw back the corners the sweeps' unconverged impulses
/// sink, rocking a stack.
float hard_error(float separation, float band) {
    const float held = std::min(band / 2.0f, band - kHardContactSlop);
    if (separation >= held) return separation - held;
    return std::min(separation - std::min(held - kHardContactSlop, 0.0f), 0.0f);
}

/// The error a contact's normal row corrects.
float normal_error(const low::data::ContactRecord& c, const low::data::ForceEntry& entry, bool self_contact) {
    const bool hard = std::holds_alternative<low::data::ConstraintForceModel::Hard>(entry.model.value);
    const float error = hard ? hard_error(c.depth + entry.band, entry.band) : c.depth;
    return hard || self_contact ? std::max(error, -kDeepestCorrectedError) : error;
}

/// Standard gravity, the scale of how hard links of one robot press on each
/// other and on the ground.
constexpr float kStandardGravity = 9.80665f;

/// The load, as an acceleration of its links' centres of mass, that a soft
/// row against the fixed world carries at the band's edge: with the scene's
/// default impedance it holds 0.35 mm, enough to keep a legged robot's
/// lightly loaded feet in their contacts.
constexpr float kSoftHoldAcceleration = 0.8f * kStandardGravity;

/// The depth at which a soft row of `model` (the acceleration spring, the
/// impedance), softened against its links' centres of mass, carries
/// `kSoftHoldAcceleration` of them: its softness per unit depth of its
/// spring, read from the row the model gives a micrometre deep. A stiffer
/// contact holds a shallower length.
float soft_hold_depth(const low::data::ConstraintForceModel& model, bool damping_clamp, float dt) {
    constexpr float kProbe = 1e-6f;
    const UnilateralForceParams probe =
        cons::force::ranged_force(model, {0.0f, kInfinity}, damping_clamp, -kProbe, 0.0f, dt);
    const float softness = probe.inv_eff_mass_scale - 1.0f;
    if (!(probe.velocity_bias < 0.0f) || !(softness > 0.0f)) return 0.0f;
    const float depth = softness * kSoftHoldAcceleration * dt * kProbe / -probe.velocity_bias;
    return std::isfinite(depth) ? depth : 0.0f;
}

/// Whether `a` and `b` are one case with the same bits in every number, so
/// that what is worked out from one holds for the other to the bit.
bool same_bits(const low::data::ConstraintForceModel& a, const low::data::ConstraintForceModel& b) {
    if (a.value.index() != b.value.index()) return false;
    return std::visit(
        [&](const auto& x) {
            using Case = std::decay_t<decltype(x)>;
            static_assert(std::is_trivially_copyable_v<Case> && sizeof(Case) % sizeof(float) == 0);
            return std::memcmp(&x, std::get_if<Case>(&b.value), sizeof(Case)) == 0;
        },
        a.value);
}

/// The overlap a soft row against the fixed world holds. Its zero-force
/// point is otherwise the band's edge, where the narrow phase stops seeing
/// the surfaces: lightly loaded feet of a robot standing on the ground
/// dropped out of their contacts and came back a step later, and rocked it
/// for ever. It holds the surfaces inside the band (halfway, at least
/// `spring_depth`), in proportion to the ratio of `inverse_mass`, the row's
/// at its links' centres of mass, to `own_inverse_mass` (at most 1): a point
/// the links' mass stands behind holds it all, a point that turns a body of
/// tiny inertia about its centre (a 200 kg hull of 0.0115 kg·m²) next to
/// nothing, where a hold only fed the body's rocking. Between two moving
/// bodies each contact's hold would feed the other's.
float soft_hold(float band, float spring_depth, float own_inverse_mass, float inverse_mass) {
    if (!(own_inverse_mass > 0.0f) || !std::isfinite(inverse_mass)) return 0.0f;
    return std::max(band / 2.0f, spring_depth) * std::clamp(inverse_mass / own_inverse_mass, 0.0f, 1.0f);
}

/// The error of a soft row against the fixed world at `error` that holds
/// `hold`: no force until it overlaps by `hold`, then the spring of the
/// overlap less hold · (hold / overlap)², so a contact pressed well beyond
/// its hold sinks as deep as its own spring gives; the square keeps the
/// hold of lightly pressed contacts nearer whole, so their rest does not
/// shift with their heights. Past `spring_depth` (0: no fade), where the
/// spring alone carries `kSoftHoldAcceleration` of the links, the hold is
/// gone by `kHoldGoneAt` of it, so that a ball resting on its one contact,
/// whose hold is whole, sinks as deep as its impedance gives.
float held_error(float error, float hold, float spring_depth) {
    constexpr float kHoldGoneAt = 1.125f;
    const float overlap = -error;
    if (overlap <= hold) return error + hold;
    const float share = hold / overlap;
    const float fade =
        spring_depth > 0.0f ? std::clamp((kHoldGoneAt - overlap / spring_depth) / (kHoldGoneAt - 1.0f), 0.0f, 1.0f) : 1.0f;
    return error + hold * share * share * fade;
}

/// `normal_row` was recorded, so it fits four bytes.
UnilateralForceParams friction_params(std::uint32_t normal_row, float friction) {
    UnilateralForceParams p;
    p.tangent_friction = rc::algorithm::impulse_method::TangentFriction{normal_row, friction};
    p.bounciness = 0.0f;
    p.inv_eff_mass_scale = 1.0f;
    p.inv_eff_mass_add = kFrictionSoftness;
    p.velocity_bias = 0.0f;
    p.lambda_lower_bound = -kInfinity;
    p.lambda_upper_bound = kInfinity;
    return p;
}

/// A friction row of a soft contact between two links of one articulation,
/// under the projected sweeps, holds at most `friction` times
/// `normal_impulse`, fixed for the step. Both rows move only the few joints
/// between the two links, the friction row nearly along the normal row, and
/// bounded by that row's changing impulse the sweeps cycled without end where
/// go2's base and front thighs overlap: landing, whatever the last sweep left
/// kicked a thigh to 40-90 rad/s. Newton's cone converges there.
UnilateralForceParams held_friction_params(float friction, float normal_impulse) {
    UnilateralForceParams p = friction_params(0, friction);
    p.tangent_friction.reset();
    p.lambda_lower_bound = -friction * normal_impulse;
    p.lambda_upper_bound = friction * normal_impulse;
    return p;
}

/// Whether a row can take its softness against `inverse_mass`: a positive,
/// finite one.
bool softens_against(float inverse_mass) { return inverse_mass > 0.0f && std::isfinite(inverse_mass); }

/// The force models that soften a row relative to its own effective mass
/// J M⁻¹ Jᵀ (the acceleration spring and the impedance) would make a contact
/// point near a joint's axis, which has almost none, a spring that grows as
/// the inverse square of its lever: two overlapping links of one
/// articulation were pushed apart at joint speeds without bound, and a heavy
/// body of tiny inertia, whose points have an effective mass far below its
/// mass, sank. A contact is softened relative to `inverse_mass`, that of the
/// same row taken at its links' centres of mass; the solver's scale stays 1.
UnilateralForceParams softened_against(UnilateralForceParams params, float inverse_mass) {
    if (!softens_against(inverse_mass)) return params;
    params.inv_eff_mass_add += (params.inv_eff_mass_scale - 1.0f) * inverse_mass;
    params.inv_eff_mass_scale = 1.0f;
    return params;
}

/// Whether `model` pushes out relative to the row's effective mass (`Hard`,
/// the acceleration spring and the impedance) rather than with a spring of
/// its own stiffness (the force spring).
bool pushes_relative_to_mass(const low::data::ConstraintForceModel& model) {
    return !std::holds_alternative<low::data::ConstraintForceModel::ForceSpring>(model.value);
}

/// A push-out sized to the row's effective mass asks its contact points to
/// part at the correction rate whatever their lever. A point near a joint's
/// axis, which the links barely move, would need joint speeds without bound;
/// where the links cannot part there at all (robot meshes that overlap at a
/// joint in every pose) a soft row, held back only by its softening, pushed
/// with 3 kN at each such point of a 150 N robot and drove its joints for
/// ever. The error pushed against is cut by the ratio of the row's own
/// inverse mass to `inverse_mass`, the same row's at the links' centres of
/// mass, when smaller: a `Hard` row's impulse is then the one that would part
/// the centres at the correction rate, a soft row's smaller still.
float push_out_error(float error, float own_inverse_mass, float inverse_mass) {
    if (!(inverse_mass > 0.0f) || !std::isfinite(inverse_mass)) return error;
    return error * std::clamp(own_inverse_mass / inverse_mass, 0.0f, 1.0f);
}

/// A soft row between two links of one articulation whose colliders overlap
/// at the reference pose pushes them apart with at most the weight of the
/// lighter link over a step, `push_out_impulse`, once they are held still.
/// Held still, a soft row presses with its bias over its softness, and where
/// the links' meshes overlap in every pose (go2's base inside each front
/// thigh, 7 mm deep) the ground and the joints held the push-out for ever: a
/// thousand newtons on a 15 kg robot, let go into its legs whenever the
/// overlap's contact points moved to other faces. Links that can part still
/// part, at millimetres a second. Links that meet only as the body folds
/// onto itself press as two bodies do: held at the arm's weight, a humanoid
/// lying on its arm sank 6 and 12 mm into it in 100 s.
UnilateralForceParams held_push_out(UnilateralForceParams params, float push_out_impulse) {
    params.velocity_bias = std::max(params.velocity_bias, -push_out_impulse * params.inv_eff_mass_add);
    return params;
}

/// The rows of one world's active contacts.
struct RowBuilder {
    const rc::model::scene::LowPhyScene& scene;
    const low::model::ReferenceOverlaps& overlaps;
    std::optional<ReferenceMass>& reference;
    low::data::ContactSet& set;
    ContactPipelineData& pipeline;
    cons::buffer::GenericConstraintBuffer<UnilateralForceParams>& buffer;
    LinkPairRows& rows;
    /// What each active contact's slide rows do, measured island by island
    /// before the rows are built.
    const HeldContacts& held_contacts;
    /// Holds a friction row that meets a moving surface.
    SparseRow& moving_row;
    bool damping_clamp;
    /// Whether the projected sweeps solve the rows (every solver but Newton).
    bool sweeps;
    float dt;
    /// The last force model whose `soft_hold_depth` was worked out, and that
    /// depth: a world's contacts against the ground mostly share one model.
    std::optional<std::pair<low::data::ConstraintForceModel, float>> last_hold_depth = std::nullopt;

    float hold_depth(const low::data::ConstraintForceModel& model) {
        if (!last_hold_depth || !same_bits(last_hold_depth->first, model)) {
            last_hold_depth.emplace(model, soft_hold_depth(model, damping_clamp, dt));
        }
        return last_hold_depth->second;
    }

    /// `row` plus t·w at each moving-surface entry's DOF, columns ascending
    /// and each once: the row then measures slip against the moving surface.
    std::span<const std::pair<std::uint64_t, float>> with_moving_surface(
        const PairDofRow& row, const Eigen::Vector3f& t, std::span<const low::surface_vel::SurfaceVelEntry> a,
        std::span<const low::surface_vel::SurfaceVelEntry> b) {
        moving_row.clear();
        cons::buffer::for_each_entry(row, [&](std::uint64_t dof, float value) { moving_row.emplace_back(dof, value); });
        for (const auto side : {a, b}) {
            for (const auto& entry : side) {
                const auto same = std::find_if(moving_row.begin(), moving_row.end(),
                                               [&](const auto& e) { return e.first == entry.dof; });
                const float value = t.dot(entry.velocity);
                if (same != moving_row.end()) {
                    same->second += value;
                } else {
                    moving_row.emplace_back(entry.dof, value);
                }
            }
        }
        std::sort(moving_row.begin(), moving_row.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        return moving_row;
    }

    /// The masses the contact's normal row softens against: those its last
    /// build took while its articulations hold still, else taken now.
    Masses reference_masses(const low::data::ContactRecord& c, const MassKey& key, const Placement& placement,
                            bool needs_own) {
        ReferenceMassMemory& memory = set.reference_masses;
        if (const ReferenceMassMemory::Kept* kept = memory.find(key, c.link_a, c.link_b, placement, needs_own)) {
            memory.keep(key, c.link_a, c.link_b, *kept);
            return kept->masses;
        }
        const Eigen::Vector3f& n = placement.normal;
        const PairDofRow centres =
            rows.row_along(n, reference->center_of_mass(c.link_a), reference->center_of_mass(c.link_b));
        Masses masses;
        if (needs_own) {
            const PairDofRow own = rows.row_along(n, placement.anchor_a, placement.anchor_b);
            const auto [centre_mass, own_mass] = reference->inverse_masses(centres, &own);
            masses = {centre_mass, own_mass};
        } else {
            masses.at_centres = reference->inverse_masses(centres, nullptr).first;
        }
        memory.keep(key, c.link_a, c.link_b, {placement, masses});
        return masses;
    }

    void record(std::uint64_t row, std::uint64_t active, std::uint32_t sub_index, ContactRowKind kind) {
        constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
        vorrik_utils::check::that(row <= kMost && active <= kMost, "row <= kMost && active <= kMost");
        pipeline.rows.push_back(
            {static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(active), sub_index, kind, 0.0f});
    }

    void build_contact(std::uint64_t i) {
        const low::data::ActiveContact& active = set.active_contacts[i];
        if (active.contact >= set.contacts.size()) vorrik_utils::panic("invalid contact index");
        const low::data::ContactRecord& c = set.contacts[active.contact];
        const auto pair = low::data::OrderedPair::from({c.collider_a, c.collider_b});
        rows.pair_paths(c);

        const Eigen::Vector3f& n = c.normal;
        const low::data::ForceEntry& entry = vorrik_utils::check::at(pipeline.constraints.force_entries, active.force_entry);
        const auto [p, q] = low::data::contact_anchors(c, entry.band);
        const auto linear_row = [&](const Eigen::Vector3f& d) { return rows.row_along(d, p, q); };
        const bool self_contact = of_one_articulation(scene, c.link_a, c.link_b);
        // Links of one articulation whose meshes overlap by construction.
        const bool held = self_contact && overlaps.contains(pair);
        float error = normal_error(c, entry, self_contact);
        std::optional<float> at_centres;
        if (reference) {
            // Link 0 is the fixed world (or a mocap body).
            const bool holds = !std::holds_alternative<low::data::ConstraintForceModel::Hard>(entry.model.value) &&
                               (c.link_a == 0 || c.link_b == 0);
            // Only a soft row's hold and a push-out need the row's own
            // inverse mass, which costs a solve.
            const bool needs_own = (error < 0.0f || holds) && pushes_relative_to_mass(entry.model);
            const Masses masses = reference_masses(c, {pair.first, pair.second, c.feature_id}, {n, p, q}, needs_own);
            at_centres = masses.at_centres;
            if (needs_own) {
                if (holds) {
                    const float spring_depth = hold_depth(entry.model);
                    // A hold at the middle of a band wider than twice the
                    // spring's depth is no share of the load and stays:
                    // faded, it made a ball resting in a 2 mm margin chatter.
                    error = held_error(error, soft_hold(entry.band, spring_depth, *masses.own, masses.at_centres),
                                       entry.band / 2.0f < spring_depth ? spring_depth : 0.0f);
                }
                if (error < 0.0f) error = push_out_error(error, *masses.own, masses.at_centres);
            }
        }
        std::optional<float> held_impulse;
        UnilateralForceParams normal_params = cons::force::ranged_force(entry.model, {0.0f, kInfinity}, damping_clamp,
                                                                         error, entry.normal_velocity, dt);
        if (at_centres && !std::holds_alternative<low::data::ConstraintForceModel::Hard>(entry.model.value)) {
            normal_params = softened_against(normal_params, *at_centres);
            // Only a row softened against the centres has a softness to press with.
            if (softens_against(*at_centres) && pushes_relative_to_mass(entry.model) && held) {
                const float lighter = std::min(reference->mass(c.link_a), reference->mass(c.link_b));
                held_impulse = lighter * kStandardGravity * dt;
                normal_params = held_push_out(normal_params, *held_impulse);
            }
        }
        const float warm_normal = held_contacts.last_impulse(i, 0);
        const auto normal = buffer.push(linear_row(n), normal_params, warm_normal);
        if (!normal.pushed) return;
        record(normal.constraint_index, i, 0, ContactRowKind::Normal);
        const auto normal_row = static_cast<std::uint32_t>(normal.constraint_index);

        std::uint32_t sub_index = 1;
        // The normal row's last impulse, at most the held push-out's, which
        // stands in for it on the contact's first step.
        std::optional<float> fixed_normal;
        if (held_impulse && sweeps) {
            fixed_normal = std::clamp(held_contacts.last[i].find(0).value_or(*held_impulse), 0.0f, *held_impulse);
        }
        const auto push_friction = [&](const auto& jacobian, float friction, ContactRowKind kind) {
            const auto result = buffer.push(
                jacobian, fixed_normal ? held_friction_params(friction, *fixed_normal) : friction_params(normal_row, friction),
                held_contacts.last_impulse(i, sub_index));
            if (result.pushed) record(result.constraint_index, i, sub_index, kind);
            ++sub_index;
        };
        const auto angular_row = [&](const Eigen::Vector3f& a) {
            return PairDofRow{rows.pair_dofs.dofs, weights(a, Eigen::Vector3f::Zero()), weights(-a, Eigen::Vector3f::Zero())};
        };
        const auto& axes = pipeline.constraints;
        if (active.slide_axes.present) {
            const auto& moving = pipeline.surface_vels;
            const auto moving_a = moving.find(c.link_a, active.contact);
            const auto moving_b = moving.find(c.link_b, active.contact);
            for (std::uint64_t k = 0; k < active.slide_axes.count; ++k) {
                const auto& axis = vorrik_utils::check::at(axes.slide_axes, active.slide_axes.first + k);
                const SlideHold hold = held_contacts.holds[i];
                if (hold != SlideHold::kFree) {
                    UnilateralForceParams params =
                        pulling_back(friction_params(normal_row, axis.friction),
                                     held_contacts.slips[active.slide_axes.first + k], dt);
                    if (sweeps && hold == SlideHold::kHeld && at_centres && softens_against(*at_centres)) {
                        params = within_cone(params, axis.friction, std::max(warm_normal, 0.0f), *at_centres, dt);
                    }
                    const auto result =
                        buffer.push(linear_row(axis.direction), params, held_contacts.last_impulse(i, sub_index));
                    if (result.pushed) record(result.constraint_index, i, sub_index, ContactRowKind::Slide);
                    ++sub_index;
                } else if (moving_a.empty() && moving_b.empty()) {
                    push_friction(linear_row(axis.direction), axis.friction, ContactRowKind::Slide);
                } else {
                    push_friction(with_moving_surface(linear_row(axis.direction), axis.direction, moving_a, moving_b),
                                  axis.friction, ContactRowKind::Slide);
                }
            }
        }
        if (active.spin_axis.present) {
            const auto& axis = vorrik_utils::check::at(axes.spin_axes, active.spin_axis.first);
            push_friction(angular_row(axis.axis), axis.friction, ContactRowKind::Spin);
        }
        if (active.roll_axes.present) {
            for (std::uint64_t k = 0; k < active.roll_axes.count; ++k) {
                const auto& axis = vorrik_utils::check::at(axes.roll_axes, active.roll_axes.first + k);
                push_friction(angular_row(axis.direction), axis.friction, ContactRowKind::Roll);
            }
        }
    }
};

/// The island of a contact between `link_a` and `link_b` (at most one of
/// them the fixed world, link 0).
std::uint64_t contact_island(const rc::model::scene::LowPhyScene& scene,
                             const cons::island::ConstraintIslandHierarchy& hierarchy, std::uint64_t link_a,
                             std::uint64_t link_b) {
    const std::uint64_t link = link_a != 0 ? link_a : link_b;
    const std::uint64_t articulation = vorrik_utils::check::at(scene.articulations.link_to_articulation, link);
    const std::uint64_t position = vorrik_utils::check::at(hierarchy.articulation_position, articulation);
    return vorrik_utils::check::at(hierarchy.articulations, position).island;
}

/// The active contacts island after island, each island's in their own
/// order (a counting sort), so that their rows come island after island and
/// the islands take them as they lie instead of copying them once more.
void in_island_order(const rc::model::scene::LowPhyScene& scene, const cons::island::ConstraintIslandHierarchy& hierarchy,
                     const low::data::ContactSet& set, std::vector<std::uint64_t>& islands,
                     std::vector<std::uint64_t>& starts, std::vector<std::uint64_t>& order) {
    const std::size_t n = set.active_contacts.size();
    islands.resize(n);
    starts.assign(hierarchy.islands.size() + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const low::data::ActiveContact& active = set.active_contacts[i];
        const low::data::ContactRecord& c = vorrik_utils::check::at(set.contacts, active.contact);
        islands[i] = contact_island(scene, hierarchy, c.link_a, c.link_b);
        ++vorrik_utils::check::at(starts, islands[i] + 1);
    }
    for (std::size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
    order.resize(n);
    for (std::size_t i = 0; i < n; ++i) order[starts[islands[i]]++] = i;
}

/// The most rows the active contacts can give: a normal row and one row per
/// friction axis each. Known before the rows are built, so a pile's first
/// step sizes its row lists once.
std::uint64_t row_bound(std::span<const low::data::ActiveContact> contacts) {
    std::uint64_t rows = 0;
    for (const low::data::ActiveContact& c : contacts) {
        rows += 1 + (c.slide_axes.present ? c.slide_axes.count : 0) + (c.spin_axis.present ? 1 : 0) +
                (c.roll_axes.present ? c.roll_axes.count : 0);
    }
    return rows;
}

}  // namespace

bool BuildContactConstraints::is_active(const rc::model::Model& model) const {
    const auto& options = rc::query::query<const rc::model::options::Options>(model.components());
    return !options.disable_constraints && !options.disable_contacts;
}

void BuildContactConstraints::build_constraint_island(cons::island::UnionContext& ctx) const {
    const auto* contacts = ctx.data.components.find<ContactData>();
    if (contacts == nullptr) return;
    for (const auto& c : contacts->set.contacts) ctx.unite_two_link_constraint(c.link_a, c.link_b);
}

void BuildContactConstraints::build_constraints(cons::ConstraintBuildContext& ctx) const {
    ctx.pipeline.ensure<ContactPipelineData>();
    auto& pipeline = ctx.pipeline.entries.get_mut<ContactPipelineData>();
    pipeline.rows.clear();
    const auto& [options, scene, overlaps] =
        rc::query::query<const rc::model::options::Options, const rc::model::scene::LowPhyScene,
                         const low::model::ReferenceOverlaps>(ctx.model.components());
    auto [contacts, axes] = rc::query::query<ContactData, const rc::pipeline::forward::DofWorldAxes>(ctx.data.components);
    auto path_a = ctx.mems.take<LinkTraversalPath>();
    auto path_b = ctx.mems.take<LinkTraversalPath>();
    auto pair_dofs = ctx.mems.take<cons::jacobi::LinkPairDofs>();
    auto moving_row = ctx.mems.take<SparseRow>();
    auto holds = ctx.mems.take_sized<SlideHold>(contacts.set.active_contacts.size());
    auto slips = ctx.mems.take_sized<float>(pipeline.constraints.slide_axes.size());
    auto fit = ctx.mems.take<HeldSlipFit>();
    auto measured = ctx.mems.take<std::vector<float>>();
    auto last = ctx.mems.take<std::vector<low::data::ImpulseMap::ContactImpulses>>();
    const std::uint64_t rows = row_bound(contacts.set.active_contacts);
    ctx.unilateral.reserve_rows(rows);
    vorrik_utils::mem::make_room(pipeline.rows, pipeline.rows.size() + rows);
    contacts.set.slip_anchors.reserve(contacts.set.active_contacts.size());
    // Without a mass matrix (a graph that builds none) rows keep their own scaling.
    auto reference_scratch = ctx.mems.take<ReferenceMassScratch>();
    std::optional<ReferenceMass> reference;
    const auto& transforms = rc::pipeline::world_or_model<rc::data::kinematics::GlobalTransforms>(ctx.data, ctx.model);
    if (const auto* inertia = ctx.data.components.find<rc::pipeline::inertia_force::InertiaMatrixBiasForce>()) {
        reference.emplace(scene, rc::pipeline::world_or_model<rc::model::link::LinkInertias>(ctx.data, ctx.model),
                          transforms, ctx.mass_factors, *reference_scratch);
        contacts.set.reference_masses.begin(scene, transforms.transforms, inertia->mass_matrix);
    }
    const bool sweeps = static_cast<rc::solver::SolverType>(options.solver_type) != rc::solver::SolverType::Newton;
    LinkPairRows link_pair_rows{scene, axes.axes, *path_a, *path_b, *pair_dofs};
    HeldContacts held_contacts{scene,
                               overlaps,
                               contacts.set,
                               pipeline,
                               transforms.transforms,
                               link_pair_rows,
                               *fit,
                               *holds,
                               *slips,
                               reference ? &contacts.set.reference_masses : nullptr,
                               *measured,
                               *last,
                               ctx.unilateral.n_cols(),
                               sweeps,
                               ctx.dt};
    RowBuilder builder{scene,          overlaps,      reference,   contacts.set,
                       pipeline,       ctx.unilateral, link_pair_rows, held_contacts,
                       *moving_row,    options.safty_damping_clamp, sweeps, ctx.dt};
    const auto& hierarchy =
        rc::query::query<const cons::island::ConstraintIslandHierarchy>(std::as_const(ctx.pipeline.entries));
    auto islands = ctx.mems.take<std::vector<std::uint64_t>>();
    auto order = ctx.mems.take<std::vector<std::uint64_t>>();
    if (hierarchy.islands.size() <= 1) {
        islands->assign(contacts.set.active_contacts.size(), 0);
        order->resize(contacts.set.active_contacts.size());
        std::iota(order->begin(), order->end(), std::uint64_t{0});
    } else {
        auto starts = ctx.mems.take<std::vector<std::uint64_t>>();
        in_island_order(scene, hierarchy, contacts.set, *islands, *starts, *order);
    }
    held_contacts.find_last_impulses();
    for (std::size_t first = 0; first < order->size();) {
        std::size_t last = first + 1;
        while (last < order->size() && (*islands)[(*order)[last]] == (*islands)[(*order)[first]]) ++last;
        held_contacts.measure_slips(std::span(*order).subspan(first, last - first));
        first = last;
    }
    contacts.set.held_slips.finish();
    for (const std::uint64_t i : *order) builder.build_contact(i);
    if (reference) contacts.set.reference_masses.finish();
    contacts.set.slip_anchors.finish();
    // Surface velocities hold for this build only; the next step files its own.
    pipeline.surface_vels.clear();
}

void BuildContactConstraints::post_constraint_solved(cons::ConstraintSolvedContext& ctx) const {
    auto& set = ctx.data.components.get_mut<ContactData>().set;
    auto& pipeline = ctx.pipeline.entries.get_mut<ContactPipelineData>();
    set.impulses.clear();
    set.impulses.reserve(pipeline.rows.size());
    for (low::data::ContactRow& row : pipeline.rows) {
        row.lambda = vorrik_utils::check::at(ctx.unilateral_lambda,
                                             ctx.unilateral_global_to_local.at(row.row));
        const auto& active = vorrik_utils::check::at(set.active_contacts, row.active_contact);
        const auto& c = vorrik_utils::check::at(set.contacts, active.contact);
        const auto pair = low::data::OrderedPair::from({c.collider_a, c.collider_b});
        set.impulses.push({pair.first, pair.second, c.feature_id, row.sub_index}, row.lambda);
    }
    set.impulses.finish();
}

}  // namespace rararerud_collision::plugin
