#pragma once

// Views of joints, geometries and bodies on one world's state, with the
// per-world overrides of joint, size and friction values.

#include "rararerud_hl/model/geom_sizes.hpp"
#include "rararerud_hl/model/viewer.hpp"

#include <phys_geom/aabb3.hpp>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace rararerud_hl::model::views {

using viewer::Pose;
using viewer::SceneTreeViewer;

/// A run of DOF indices: (start, count).
using IndexSpan = std::pair<std::uint64_t, std::uint64_t>;

/// |‖q‖ − 1| < 1e-6 for four values x, y, z, w; NaN fails.
bool is_unit_quaternion(std::span<const float> q);

class JointView {
public:
    JointView(const SceneTreeViewer& viewer, std::size_t index);
    JointView(const SceneTreeViewer& viewer, const joint::ApparentJoint& joint) : viewer_(&viewer), joint_(&joint) {}

    const joint::ApparentJoint& joint() const { return *joint_; }

    /// Finite values not below 0 are stored in the world's own table; others are ignored.
    void set_armature_override(rararerud_core::data::InstanceState& state, float value) const;
    void set_frictionloss_override(rararerud_core::data::InstanceState& state, float value) const;

private:
    const SceneTreeViewer* viewer_;
    const joint::ApparentJoint* joint_;
};

class GeometryView {
public:
    GeometryView(const SceneTreeViewer& viewer, std::size_t index);
    const collider::ApparentGeometry& geometry() const { return *geometry_; }

    Pose get_pose(const rararerud_core::data::InstanceState& state) const;
    /// Stores a size the geometry's kind can take in the world's
    /// `GeomSizes`; false (nothing changed) otherwise.
    bool set_size_override(rararerud_core::data::InstanceState& state, const collider::SizeTriple& size) const;
    /// Finite values not below 0 replace the friction of the geometry's material in this world.
    void set_friction_override(rararerud_core::data::InstanceState& state, const std::array<float, 3>& friction) const;
    /// The geometry's box in its own frame with `size`; none for an infinite plane.
    std::optional<phys_geom::aabb3::Aabb3> local_aabb_with_size(const collider::SizeTriple& size) const;

private:
    const SceneTreeViewer* viewer_;
    const collider::ApparentGeometry* geometry_;
    std::size_t index_;
};

class BodyView {
public:
    BodyView(const SceneTreeViewer& viewer, std::size_t index);

    IndexSpan joint_dof_pos_indices() const;
    IndexSpan joint_dof_vel_indices() const;
    IndexSpan dof_pos_indices() const;
    IndexSpan dof_vel_indices() const;

    /// Checks every quaternion among `values` (the floating base's when
    /// included, then each ball joint's) and writes them; the error text of
    /// the first invalid quaternion otherwise, nothing written. A length
    /// other than the span's is a broken invariant of the caller.
    std::optional<std::string> set_dof_pos(rararerud_core::data::InstanceState& state, std::span<const float> values,
                                           bool include_floating_base) const;
    /// The check of `set_dof_pos` alone, so callers can check every world before writing any.
    std::optional<std::string> check_dof_pos(std::span<const float> values, bool include_floating_base) const;
    void set_dof_pos_unchecked(rararerud_core::data::InstanceState& state, std::span<const float> values,
                               bool include_floating_base) const;

private:
    IndexSpan joint_span(bool velocities) const;
    IndexSpan span(bool velocities) const;
    IndexSpan written_span(bool include_floating_base) const;

    const SceneTreeViewer* viewer_;
    const apparent::ApparentBody* body_;
};

}  // namespace rararerud_hl::model::views
