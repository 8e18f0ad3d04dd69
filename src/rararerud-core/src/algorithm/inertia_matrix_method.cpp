#include "rararerud_core/algorithm/inertia_matrix_method.hpp"

#include "rararerud_core/algorithm/forward_kinematics.hpp"
#include "rararerud_core/algorithm/rne.hpp"
#include "rararerud_core/index_error.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace rararerud_core::algorithm::inertia_matrix_method::composite_rigidbody_algrithm {

namespace {

using model::scene::LowPhyScene;
using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;
using tarquen_math::spatial::spatial_vec::cross_force;
using tarquen_math::spatial::spatial_vec::cross_motion;
using tarquen_math::spatial::spatial_vec::dot;
using tarquen_math::spatial::spatial_vec::ForceVector;
using tarquen_math::spatial::spatial_vec::MotionVector;
using tarquen_math::spatial::transform::PluckerTransform;

/// Block-local DOFs `first` .. `first + count - 1`.
struct DofRun {
    std::uint64_t first;
    std::uint64_t count;
};

/// Per-call working lists, pooled so that their storage is reused. Lists per
/// link are indexed from the articulation's first link.
struct Scratch {
    /// From the link's root frame to its own frame.
    std::vector<PluckerTransform> from_root;
    /// Composite inertias, in the root frame.
    std::vector<RigidBodyInertia> composite;
    /// The link's joint DOFs.
    std::vector<DofRun> joint_dofs;
    /// The DOFs of the link's ancestors, merged into runs: [offsets[l], offsets[l + 1]).
    std::vector<DofRun> ancestor_runs;
    std::vector<std::size_t> run_offsets;
    /// The motion axis of every DOF in its root frame, component by
    /// component: component k of DOF d at k·stride + d, so that the pairings
    /// of one force with a run of axes read each component contiguously.
    std::vector<float> axes;
    /// For the bias forces, in the root frame: link velocities and
    /// accelerations, and the net force of each link's subtree.
    std::vector<MotionVector> velocities;
    std::vector<MotionVector> accelerations;
    std::vector<ForceVector> forces;
};

/// The inertia `inertia`, given in the target frame of `x` = (E, r), expressed
/// in its source frame: Xᵀ·I·X. With h′ = Eᵀ·h, the first moment is h′ + m·r
/// and the rotational inertia Eᵀ·Ī·E + m·(|r|²·1 − r·rᵀ) + 2·(r·h′)·1 − h′·rᵀ − r·h′ᵀ.
RigidBodyInertia to_source(const PluckerTransform& x, const RigidBodyInertia& inertia) {
    const Eigen::Matrix3f& e = x.rotation;
    const Eigen::Vector3f& r = x.translation;
    const float m = inertia.mass;
    const Eigen::Matrix3f rotated = e.transpose() * (inertia.rotational.to_matrix() * e);
    const Eigen::Vector3f h = e.transpose() * inertia.first_moment;
    const float diagonal = m * r.squaredNorm() + 2.0f * r.dot(h);
    const auto entry = [&](int i, int j) {
        const float shift = -(m * r[i] * r[j]) - h[i] * r[j] - r[i] * h[j];
        return rotated(i, j) + (i == j ? diagonal + shift : shift);
    };
    return {{{entry(0, 0), entry(0, 1), entry(0, 2), entry(1, 1), entry(1, 2), entry(2, 2)}}, m, h + m * r};
}

void add(RigidBodyInertia& to, const RigidBodyInertia& inertia) {
    to.rotational += inertia.rotational;
    to.mass += inertia.mass;
    to.first_moment += inertia.first_moment;
}

void check_block(const model::articulation::Articulation& art, std::size_t num_links, std::size_t matrix_size) {
    if (art.link_start + art.num_link > num_links || art.link_start == 0) {
        throw IndexError(fmt::format("articulation links {}..{} out of range ({})", art.link_start,
                                     art.link_start + art.num_link, num_links));
    }
    const std::uint64_t n = art.num_dof;
    if (art.mass_matrix_offset > matrix_size || n * n > matrix_size - art.mass_matrix_offset) {
        throw IndexError(fmt::format("mass-matrix block {}..{} out of range ({})", art.mass_matrix_offset,
                                     art.mass_matrix_offset + n * n, matrix_size));
    }
}

// DOFs paired at once: one vector register of floats.
constexpr std::uint64_t kLanes = 8;
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));

Lanes load_lanes(const float* from) {
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

/// Entries (row, c) and (c, row) of the n × n block for the DOFs c of `run`:
/// the pairing of `f` with each one's axis, `kLanes` DOFs at a time. Every
/// component row of `axes` is `stride` long, with room for a last full group.
inline void write_pairings(float* block, std::uint64_t n, const float* axes, std::uint64_t stride, std::uint64_t row,
                    const ForceVector& f, DofRun run) {
    const std::array<float, 6> fc{f.angular[0], f.angular[1], f.angular[2], f.linear[0], f.linear[1], f.linear[2]};
    const std::uint64_t end = run.first + run.count;
    for (std::uint64_t c0 = run.first; c0 < end; c0 += kLanes) {
        Lanes value = fc[0] * load_lanes(axes + c0);
        for (std::uint64_t k = 1; k < 6; ++k) value += fc[k] * load_lanes(axes + k * stride + c0);
        alignas(sizeof(Lanes)) std::array<float, kLanes> values;
        std::memcpy(values.data(), &value, sizeof value);
        const std::uint64_t width = std::min(kLanes, end - c0);
        for (std::uint64_t i = 0; i < width; ++i) {
            block[row * n + c0 + i] = values[i];
            block[(c0 + i) * n + row] = values[i];
        }
    }
}

void check_bias_input(const LowPhyScene& scene, const BiasForceInput& bias) {
    const std::size_t num_links = scene.links.size();
    const data::kinematics::LinkKinematics& kin = bias.kinematics;
    if (kin.velocities.size() < num_links || kin.joint_velocities.size() < num_links ||
        bias.external_forces.size() < num_links) {
        throw IndexError(fmt::format("{} link velocities, {} joint velocities and {} external forces for {} links",
                                     kin.velocities.size(), kin.joint_velocities.size(), bias.external_forces.size(),
                                     num_links));
    }
    if (bias.dof_vel.size() < scene.num_dof_vel || bias.bias_force.size() < scene.num_dof_vel) {
        throw IndexError(fmt::format("{} DOF velocities and {} bias forces for {} DOFs", bias.dof_vel.size(),
                                     bias.bias_force.size(), scene.num_dof_vel));
    }
}

/// The velocity, acceleration and own force of link `l` (index `link`) in
/// its root frame, as recursive Newton-Euler with zero joint accelerations
/// gives them: v = v_parent + S·q̇, a = a_parent + v × S·q̇ and
/// f = I·a + v ×* I·v − f_ext. A root link takes its own frame's values
/// from forward kinematics.
void bias_forward(const LowPhyScene& scene, const BiasForceInput& bias, Scratch& s, std::uint64_t stride,
                  const model::articulation::Articulation& art, std::uint64_t l, std::uint64_t parent) {
    const data::kinematics::LinkKinematics& kin = bias.kinematics;
    const std::uint64_t link = art.link_start + l;
    if (parent == 0) {
        const MotionVector& v = kin.velocities[link];
        s.velocities[l] = v;
        s.accelerations[l] = kin.local_transforms[link].apply_motion(bias.base_acceleration) +
                             cross_motion(v, kin.joint_velocities[link]);
    } else {
        const DofRun dofs = s.joint_dofs[l];
        MotionVector s_qdot;
        for (std::uint64_t d = dofs.first; d < dofs.first + dofs.count; ++d) {
            const float qdot = bias.dof_vel[art.dof_start + d];
            for (std::uint64_t k = 0; k < 6; ++k) s_qdot[static_cast<int>(k)] += s.axes[k * stride + d] * qdot;
        }
        const std::uint64_t p = parent - art.link_start;
        const MotionVector v = s.velocities[p] + s_qdot;
        s.velocities[l] = v;
        s.accelerations[l] = s.accelerations[p] + cross_motion(v, s_qdot);
    }
    if (scene.links[link].is_virtual) {
        s.forces[l] = ForceVector::zero();
        return;
    }
    const RigidBodyInertia& inertia = s.composite[l];
    const MotionVector& v = s.velocities[l];
    ForceVector f = inertia * s.accelerations[l] + cross_force(v, inertia * v);
    const ForceVector& external = bias.external_forces[link];
    if (!(external == ForceVector::zero())) {
        f -= parent == 0 ? external : s.from_root[l].transpose_apply_force(external);
    }
    s.forces[l] = f;
}

// Every composite inertia and motion axis is expressed in the frame of the
// link that roots its subtree (the one on the world link): composites then
// sum without a transform per level, and an entry coupling a DOF with an
// ancestor's DOF is one pairing, with no force carried up the tree. The bias
// forces, when asked for, are carried in the same frames.
void composite_pass(const LowPhyScene& scene, const model::link::LinkInertias& inertias,
                    const GeneralizedInertiaInput& input, const BiasForceInput* bias,
                    vorrik_utils::mem::ObjectPools& mems) {
    const std::size_t num_links = scene.links.size();
    if (inertias.inertias.size() < num_links || input.local_transforms.size() < num_links) {
        throw IndexError(fmt::format("{} link inertias and {} link transforms for {} links",
                                     inertias.inertias.size(), input.local_transforms.size(), num_links));
    }
    if (bias) check_bias_input(scene, *bias);
    auto scratch_guard = mems.take<Scratch>();
    Scratch& s = *scratch_guard;

    for (const model::articulation::Articulation& art : scene.articulations.articulations) {
        if (art.num_link == 0) continue;
        check_block(art, num_links, input.mass_matrix.size());
        const std::uint64_t n = art.num_dof;
        const std::uint64_t first = art.link_start;
        float* const block = input.mass_matrix.data() + art.mass_matrix_offset;
        s.from_root.resize(art.num_link);
        s.composite.resize(art.num_link);
        s.joint_dofs.resize(art.num_link);
        s.run_offsets.resize(art.num_link + 1);
        s.ancestor_runs.clear();
        const std::uint64_t stride = n + kLanes;
        s.axes.resize(6 * stride);
        if (bias) {
            s.velocities.resize(art.num_link);
            s.accelerations.resize(art.num_link);
            s.forces.resize(art.num_link);
        }

        // Parents before children: root-frame transforms, inertias, axes and
        // the ancestors' DOFs.
        for (std::uint64_t l = 0; l < art.num_link; ++l) {
            const std::uint64_t link = first + l;
            const std::uint64_t parent = forward_kinematics::link_parent(scene, link);
            vorrik_utils::check::matrix_index(parent == 0 || parent >= first);
            const model::joint::LowJoint& joint = forward_kinematics::link_joint(scene, link);
            vorrik_utils::check::matrix_index(joint.dof_vel_index >= art.dof_start);
            const DofRun dofs{joint.dof_vel_index - art.dof_start, joint.num_dof()};
            vorrik_utils::check::matrix_index(dofs.first + dofs.count <= n);
            s.joint_dofs[l] = dofs;

            s.run_offsets[l] = s.ancestor_runs.size();
            if (parent == 0) {
                s.from_root[l] = PluckerTransform::identity();
                s.composite[l] = inertias.inertias[link];
            } else {
                const std::uint64_t p = parent - first;
                s.from_root[l] = input.local_transforms[link] * s.from_root[p];
                s.composite[l] = to_source(s.from_root[l], inertias.inertias[link]);
                // The parent's joint DOFs, then the parent's own ancestor runs,
                // the first joined to them when they meet.
                s.ancestor_runs.push_back(s.joint_dofs[p]);
                for (std::size_t k = s.run_offsets[p]; k < s.run_offsets[p + 1]; ++k) {
                    const DofRun run = s.ancestor_runs[k];
                    DofRun& last = s.ancestor_runs.back();
                    if (k == s.run_offsets[p] && run.first + run.count == last.first) {
                        last = {run.first, run.count + last.count};
                    } else {
                        s.ancestor_runs.push_back(run);
                    }
                }
            }
            for (std::uint64_t a = 0; a < dofs.count; ++a) {
                const MotionVector local = rne::dof_motion_axis(scene, joint.dof_vel_index + a);
                const MotionVector axis = parent == 0 ? local : s.from_root[l].inverse_apply_motion(local);
                for (std::uint64_t k = 0; k < 6; ++k) s.axes[k * stride + dofs.first + a] = axis[static_cast<int>(k)];
            }
            if (bias) bias_forward(scene, *bias, s, stride, art, l, parent);
        }
        s.run_offsets[art.num_link] = s.ancestor_runs.size();

        // Children before parents: each composite is whole when it is used.
        for (std::uint64_t l = art.num_link; l-- > 0;) {
            const std::uint64_t parent = *scene.links[first + l].parent;
            const RigidBodyInertia& composite = s.composite[l];
            if (parent != 0) add(s.composite[parent - first], composite);
            if (bias && parent != 0) s.forces[parent - first] += s.forces[l];
            const DofRun dofs = s.joint_dofs[l];
            for (std::uint64_t a = 0; a < dofs.count; ++a) {
                const std::uint64_t row = dofs.first + a;
                MotionVector axis;
                for (std::uint64_t k = 0; k < 6; ++k) axis[static_cast<int>(k)] = s.axes[k * stride + row];
                if (bias) bias->bias_force[art.dof_start + row] = dot(axis, s.forces[l]);
                const ForceVector f = composite * axis;
                // Within the joint only from the diagonal on: each pair is
                // paired once, so the block is exactly symmetric.
                write_pairings(block, n, s.axes.data(), stride, row, f, {row, dofs.count - a});
                for (std::size_t k = s.run_offsets[l]; k < s.run_offsets[l + 1]; ++k) {
                    write_pairings(block, n, s.axes.data(), stride, row, f, s.ancestor_runs[k]);
                }
            }
        }
    }
}

}  // namespace

void compute_generalized_inertia_matrix(const LowPhyScene& scene, const model::link::LinkInertias& inertias,
                                        const GeneralizedInertiaInput& input, vorrik_utils::mem::ObjectPools& mems) {
    composite_pass(scene, inertias, input, nullptr, mems);
}

void compute_inertia_matrix_and_bias_force(const LowPhyScene& scene, const model::link::LinkInertias& inertias,
                                           const GeneralizedInertiaInput& input, const BiasForceInput& bias,
                                           vorrik_utils::mem::ObjectPools& mems) {
    composite_pass(scene, inertias, input, &bias, mems);
}

}  // namespace rararerud_core::algorithm::inertia_matrix_method::composite_rigidbody_algrithm
