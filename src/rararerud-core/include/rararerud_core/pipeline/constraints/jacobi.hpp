#pragma once

// Jacobian coefficients of constraints on link points and link orientations,
// computed from the world DOF axes: a DOF's coefficient is the dot product of
// its six-float world axis (angular first) with a six-vector of weights.

#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/forward.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_core::pipeline::constraints::jacobi {

/// Six weights, angular part first.
using Vector6f = Eigen::Matrix<float, 6, 1>;

/// axis · w for a six-float axis, summed in component order.
inline float axis_dot(const float* axis, const Vector6f& w) {
    float sum = 0.0f;
    for (int k = 0; k < 6; ++k) sum += axis[k] * w[k];
    return sum;
}

/// One DOF of a path and its world axis.
struct PathDof {
    std::uint64_t dof = 0;
    std::span<const float, 6> axis;

    /// axis · w, summed in component order.
    float dot(const Vector6f& w) const { return axis_dot(axis.data(), w); }
    Eigen::Vector3f angular() const { return {axis[0], axis[1], axis[2]}; }
};

/// The DOFs of a traversal path from its root end towards its link, in
/// ascending DOF order. Lazy: it allocates nothing. A link or joint outside
/// the scene's tables, or a DOF whose axis lies outside `dof_axes`, raises
/// `IndexError` when reached. Links without a joint (the world link) give no DOF.
class PathDofSequence {
public:
    PathDofSequence(const model::scene::LowPhyScene& scene, std::span<const std::uint64_t> path,
                    std::span<const float> dof_axes);

    /// The next DOF, none when the path is done. Inline: it runs once per
    /// Jacobian entry.
    std::optional<PathDof> next() {
        if (dof_ == dof_end_ && !enter_next_link()) return std::nullopt;
        const std::uint64_t dof = dof_++;
        if (dof >= num_axes_) [[unlikely]] axis_out_of_range(dof);
        return PathDof{dof, std::span<const float, 6>(dof_axes_.data() + 6 * dof, 6)};
    }

    /// Calls `visit(PathDof)` for every remaining DOF.
    template <class Visit>
    void for_each(Visit&& visit) {
        while (const std::optional<PathDof> d = next()) visit(*d);
    }

private:
    /// Moves to the next link with a joint; false at the end of the path.
    /// The checked accessors only run (and raise) for an index out of range.
    bool enter_next_link() {
        while (links_left_ > 0) {
            --links_left_;
            const std::uint64_t link = path_[links_left_];
            const auto& links = scene_->links;
            const std::uint64_t joint = (link < links.size() ? links[link] : scene_->link_at(link)).joint;
            if (joint == kNoIndex) continue;
            const auto& joints = scene_->joints.joints;
            const model::joint::LowJoint& j = joint < joints.size() ? joints[joint] : scene_->joint_at(joint);
            dof_ = j.dof_vel_index;
            dof_end_ = j.dof_vel_index + j.num_dof();
            return true;
        }
        return false;
    }
    [[noreturn]] void axis_out_of_range(std::uint64_t dof) const;

    const model::scene::LowPhyScene* scene_;
    std::span<const std::uint64_t> path_;
    std::span<const float> dof_axes_;
    /// The DOFs `dof_axes_` holds an axis of.
    std::uint64_t num_axes_;
    /// Links of `path_` not yet entered, counted from its front.
    std::size_t links_left_;
    std::uint64_t dof_ = 0;
    std::uint64_t dof_end_ = 0;
};

/// One DOF of a link pair's two paths: its world axis and the paths it lies on.
struct PairDof {
    std::uint64_t dof = 0;
    const float* axis = nullptr;
    bool on_a = false;
    bool on_b = false;

    /// axis · w_a on path A plus axis · w_b on path B.
    float coefficient(const Vector6f& w_a, const Vector6f& w_b) const {
        if (on_a && on_b) return axis_dot(axis, w_a) + axis_dot(axis, w_b);
        return on_a ? axis_dot(axis, w_a) : axis_dot(axis, w_b);
    }
};

/// Calls `visit(PairDof)` once per DOF on either path, in ascending DOF order.
template <class Visit>
void for_each_pair_dof(PathDofSequence path_a, PathDofSequence path_b, Visit&& visit) {
    std::optional<PathDof> a = path_a.next();
    std::optional<PathDof> b = path_b.next();
    while (a && b) {
        if (a->dof < b->dof) {
            visit(PairDof{a->dof, a->axis.data(), true, false});
            a = path_a.next();
        } else if (b->dof < a->dof) {
            visit(PairDof{b->dof, b->axis.data(), false, true});
            b = path_b.next();
        } else {
            visit(PairDof{a->dof, a->axis.data(), true, true});
            a = path_a.next();
            b = path_b.next();
        }
    }
    // One path is done (a link against the world has one from the start).
    for (; a; a = path_a.next()) visit(PairDof{a->dof, a->axis.data(), true, false});
    for (; b; b = path_b.next()) visit(PairDof{b->dof, b->axis.data(), false, true});
}

/// Calls `visit(dof, coefficient)` once per DOF on either path, in ascending
/// DOF order, with coefficient = axis · w_a over `path_a` plus axis · w_b over
/// `path_b`; a DOF on both paths (a shared ancestor) gets the sum.
template <class Visit>
void for_each_link_pair_entry(PathDofSequence path_a, PathDofSequence path_b, const Vector6f& w_a, const Vector6f& w_b,
                              Visit&& visit) {
    for_each_pair_dof(path_a, path_b, [&](const PairDof& d) { visit(d.dof, d.coefficient(w_a, w_b)); });
}

/// The DOFs of a link pair's paths, listed once for the several rows that
/// share the pair (a contact's normal and friction rows), so that each row
/// walks a list instead of both paths.
struct LinkPairDofs {
    std::vector<PairDof> dofs;

    /// Lists the DOFs of both paths (`IndexError` as the sequences raise).
    void rebuild(PathDofSequence path_a, PathDofSequence path_b) {
        dofs.clear();
        for_each_pair_dof(path_a, path_b, [&](const PairDof& d) { dofs.push_back(d); });
    }
};

/// The translational Jacobian of one link: coefficient of DOF d = axis_d ·
/// (angular_weights, linear_weights).
struct LinkLinearConstraintJacobi {
    const model::scene::LowPhyScene& scene;
    const model::scene::LinkTraversalPath& path;
    const forward::DofWorldAxes& dof_axes;
    Eigen::Vector3f angular_weights;
    Eigen::Vector3f linear_weights;

    Vector6f weights() const;
    PathDofSequence dofs() const;
};

/// A translational constraint between a point on link A and a point on link
/// B along `direction`. Points are in world coordinates about the world
/// origin, as the DOF axes are, so v + ω × r is the velocity one DOF gives r.
struct LinkPairLinearConstraintJacobi {
    const model::scene::LowPhyScene& scene;
    const model::scene::LinkTraversalPath& path_a;
    const model::scene::LinkTraversalPath& path_b;
    const forward::DofWorldAxes& dof_axes;
    Eigen::Vector3f point_a;
    Eigen::Vector3f point_b;
    Eigen::Vector3f direction;

    /// Adds the velocity of point B relative to point A along the direction,
    /// per DOF, into `row` (indexed by DOF; `IndexError` for a DOF past its end).
    void write_to_slice(std::span<float> row) const;

    /// The link-B side as a single-link Jacobian.
    LinkLinearConstraintJacobi project_b() const;
};

/// A rotational constraint between the orientations of link A and link B
/// through the error quaternion q_left ⊗ q ⊗ q_right.
struct LinkRotConstraintJacobi {
    const model::scene::LowPhyScene& scene;
    const model::scene::LinkTraversalPath& path_a;
    const model::scene::LinkTraversalPath& path_b;
    const forward::DofWorldAxes& dof_axes;
    Eigen::Quaternionf q_right;
    Eigen::Quaternionf q_left;
    Eigen::Vector3f axis_weights;
    float scale = 1.0f;

    /// The coefficient of a DOF with angular axis ω:
    /// scale · (axis_weights · vec(0.5 · q_left ⊗ (ω, 0) ⊗ q_right)).
    float coefficient(const Eigen::Vector3f& omega) const;

    /// Adds the coefficients of path A's DOFs into `row` and subtracts those
    /// of path B's (`IndexError` for a DOF past the row's end).
    void write_to_slice(std::span<float> row) const;
};

}  // namespace rararerud_core::pipeline::constraints::jacobi
