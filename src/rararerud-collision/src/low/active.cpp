/*
 * Turns a step's contact records into active contacts and the force entries and friction axes
 * their rows are built from. Each contact passes the gap test, gets its mixed material and
 * overrides, has its relative velocity measured at its anchors, and then appends its axes to lists
 * shared by the whole set. An active contact holds only indices and runs into those lists, so an
 * index is always taken before the push it refers to. Contacts dropped on the way keep `kNone` in
 * `contact_to_active`.
 */
#include "rararerud_collision/low/active.hpp"

#include "rararerud_collision/low/material.hpp"

#include "rararerud_broadphase/step_budget.hpp"
#include "rararerud_core/math.hpp"
#include "vorrik_utils/check.hpp"
#include "vorrik_utils/mem/room.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace rararerud_collision::low::active {

namespace {

namespace rc = rararerud_core;
using data::AxisRun;
using data::ContactRecord;
using rc::model::collider::Collider;
using rc::model::collider::ColliderParent;

/// Velocity of world point `y` moving with the collider's owner; zero for a mocap body.
Eigen::Vector3f point_velocity(const Collider& collider, const ActiveContactInputs& in, const Eigen::Vector3f& y) {
    if (collider.parent.kind == ColliderParent::Kind::Mocap) return Eigen::Vector3f::Zero();
    const auto v = in.kinematics.get_link_velocity_base(collider.parent.index, in.transforms);
    // The link's linear velocity is that of the point at the world origin, so the turning part
    // uses `y` itself: turning at 2 about z, the point (1, 0, 0) gains (0, 2, 0).
    return v.linear + v.angular.cross(y);
}

/// Tangent directions of `model`'s friction model into `out` (empty for none).
void friction_directions(const model::ContactModel& model, const Eigen::Vector3f& n, std::vector<Eigen::Vector3f>& out) {
    // The caller hands in the same vector for slide and roll axes of every contact, so what the
    // last call left must go first.
    out.clear();
    switch (model.friction_model) {
        case model::FrictionModel::None: break;
        case model::FrictionModel::Pyramid:
            rc::math::generate_plannar_symmetric_unit_vectors(n, model.direction_count, out);
            break;
        case model::FrictionModel::Cone: {
            const auto [t, b] = rc::math::generate_orthogonal_unit_vectors(n);
            out.push_back(t);
            out.push_back(b);
            break;
        }
    }
}

/// The run of `count` axes from `first`; present when it has any.
AxisRun axis_run(std::uint64_t first, std::size_t count) {
    vorrik_utils::check::that(count <= std::numeric_limits<std::uint32_t>::max(), "count <= std::numeric_limits<std::uint32_t>::max()");
    return AxisRun{first, static_cast<std::uint32_t>(count), count > 0};
}

}  // namespace

void compute_active_contacts(data::ContactSet& set, data::ContactPipelineData& pipeline,
                             const ActiveContactInputs& in, vorrik_utils::mem::ObjectPools& mems) {
    set.active_contacts.clear();
    pipeline.clear();
    // Every contact starts as inactive; only one that reaches the end of the loop gets an index.
    set.contact_to_active.assign(set.contacts.size(), data::kNone);
    auto directions = mems.take<std::vector<Eigen::Vector3f>>();
    auto& constraints = pipeline.constraints;
    // Sized once for every contact, and the axis lists grown by an eighth, not
    // twice their size: a pile keeps these per contact.
    vorrik_utils::mem::make_room(set.active_contacts, set.contacts.size());
    vorrik_utils::mem::make_room(constraints.force_entries, set.contacts.size());

    for (std::uint64_t i = 0; i < set.contacts.size(); ++i) {
        ContactRecord& contact = set.contacts[i];
        const Collider& ca = vorrik_utils::check::at(in.scene.colliders, contact.collider_a);
        const Collider& cb = vorrik_utils::check::at(in.scene.colliders, contact.collider_b);

        const float gap = material::max_ignoring_nan(ca.gap, cb.gap);
        if (gap != 0.0f) {
            // Depth is negative in overlap. With a gap of 0.02, a depth of -0.01 is dropped, while
            // -0.05 becomes -0.03 and the point moves 0.01 along the normal. The record itself is
            // changed, so a second pass over the same contacts would take the gap off again.
            if (contact.depth > -gap) continue;
            contact.point += (gap / 2.0f) * contact.normal;
            contact.depth += gap;
        }

        material::ContactMaterial mixed = material::mix(
            vorrik_utils::check::at(in.materials.materials, ca.material_index), static_cast<std::uint32_t>(ca.priority),
            vorrik_utils::check::at(in.materials.materials, cb.material_index), static_cast<std::uint32_t>(cb.priority));
        // The override replaces all three coefficients but leaves `condim`, which still decides
        // below which of them get axes.
        if (in.options.override_friction) {
            const Eigen::Vector3f& f = *in.options.override_friction;
            mixed.friction = {f.x(), f.y(), f.z()};
        }
        if (in.options.override_contact_force) {
            mixed.model = material::apply_override(mixed.model, *in.options.override_contact_force);
        }

        // The depth has already been shifted by the gap, so the margin is shortened by it too: a
        // margin of 0.03 with a gap of 0.02 leaves a band of 0.01.
        const float band = material::pair_margin(in.override_contact_margin, ca.margin, cb.margin) - gap;
        const data::ContactAnchors at = data::contact_anchors(contact, band);
        const Eigen::Vector3f& n = contact.normal;
        // Velocity of b against a, the same sense in which `row_along` weighs its two links, so a
        // positive `u_n` moves b along the normal away from a.
        const Eigen::Vector3f v_rel = point_velocity(cb, in, at.b) - point_velocity(ca, in, at.a);
        const float u_n = n.dot(v_rel);
        const bool hard = std::holds_alternative<material::ConstraintForceModel::Hard>(mixed.model.value);
        // Dropped before anything is pushed, so no force entry or axis is left without an active
        // contact.
        if (hard && std::isnan(u_n)) continue;

        data::ActiveContact active;
        active.contact = i;
        active.force_entry = constraints.force_entries.size();
        constraints.force_entries.push_back({mixed.model, u_n, band});

        const auto [sliding, torsional, rolling] = mixed.friction;
        // `condim` opens the axes in stages: 3 allows sliding, 4 adds spin about the normal, and
        // only 6 adds rolling. A coefficient of zero still leaves its axes out, and so does a
        // friction model without directions for slide and roll.
        if (sliding > 0.0f && mixed.condim > 2) {
            friction_directions(in.contact_model, n, *directions);
            vorrik_utils::mem::make_room(constraints.slide_axes, constraints.slide_axes.size() + directions->size());
            // The run starts at the list's size before this contact's axes go in; taken after the
            // loop, it would point past them.
            active.slide_axes = axis_run(constraints.slide_axes.size(), directions->size());
            for (const Eigen::Vector3f& t : *directions) constraints.slide_axes.push_back({t, sliding, t.dot(v_rel)});
        }
        if (torsional > 0.0f && mixed.condim > 3) {
            vorrik_utils::mem::make_room(constraints.spin_axes, constraints.spin_axes.size() + 1);
            active.spin_axis = axis_run(constraints.spin_axes.size(), 1);
            constraints.spin_axes.push_back({n, torsional});
        }
        if (rolling > 0.0f && mixed.condim == 6) {
            friction_directions(in.contact_model, n, *directions);
            vorrik_utils::mem::make_room(constraints.roll_axes, constraints.roll_axes.size() + directions->size());
            active.roll_axes = axis_run(constraints.roll_axes.size(), directions->size());
            for (const Eigen::Vector3f& t : *directions) constraints.roll_axes.push_back({t, rolling});
        }
        // The size before the push is the index the new active contact is about to get.
        set.contact_to_active[i] = set.active_contacts.size();
        set.active_contacts.push_back(active);
        // Checked as they come, before the rows' far larger lists are made.
        const std::size_t rows = set.active_contacts.size() + constraints.slide_axes.size() +
                                 constraints.spin_axes.size() + constraints.roll_axes.size();
        // The count is a running total of one normal row per active contact plus each axis: a cone
        // contact with slide, spin and roll adds 1 + 2 + 1 + 2 = 6.
        if (rows > rararerud_broadphase::kMaxStepContactRows) {
            rararerud_broadphase::over_step_budget(rararerud_broadphase::kMaxStepContactRows, "contact rows");
        }
    }
    set.slide_axis_count = constraints.slide_axes.size();
    set.spin_axis_count = constraints.spin_axes.size();
    set.roll_axis_count = constraints.roll_axes.size();
}

}  // namespace rararerud_collision::low::active
