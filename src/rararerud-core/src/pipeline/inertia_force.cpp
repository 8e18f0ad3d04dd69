#include "rararerud_core/pipeline/inertia_force.hpp"

#include "rararerud_core/algorithm/articulation_factors.hpp"
#include "rararerud_core/algorithm/inertia_matrix_method.hpp"
#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/model/link.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/mass_matrix_factors.hpp"
#include "rararerud_core/pipeline/world_or_model.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <cmath>

namespace rararerud_core::pipeline::inertia_force {

namespace {

using model::scene::LowPhyScene;
using tarquen_math::spatial::spatial_vec::MotionVector;

namespace crba = algorithm::inertia_matrix_method::composite_rigidbody_algrithm;

/// Below this turn of every hinge and ball in one step the velocity-product
/// terms are taken at the step's start.
constexpr float kNegligibleTurn = 1e-4f;

struct HalfStepScratch {
    /// The pose terms of the step's mass-matrix pass, for the bias passes.
    crba::PoseTerms pose;
    std::vector<float> velocity;
    std::vector<float> bias_force;
    /// Per articulation: whether it floats and turns enough to take the
    /// terms half a step on, then whether it does (its factor exists).
    std::vector<std::uint8_t> candidates;
    std::vector<std::uint8_t> predicted;
    /// Per articulation: whether a candidate turns `kFreeFlowTurn` or more.
    std::vector<std::uint8_t> drifting;
};

/// Whether the articulation's root floats: its first link moves on a
/// translation joint (the virtual link of a floating base).
bool floats(const LowPhyScene& scene, const model::articulation::Articulation& art) {
    const model::link::Link& root = vorrik_utils::check::at(scene.links, art.link_start);
    return vorrik_utils::check::at(scene.joints.joints, root.joint).kind == model::joint::kTranslation;
}

/// Marks in `candidates` the articulations that float and some hinge or
/// ball of which turns by `kNegligibleTurn` or more in this step, in
/// `drifting` those of them that turn by `kFreeFlowTurn` or more; whether
/// there is a candidate.
bool mark_turning_floating(const LowPhyScene& scene, std::span<const float> vel, float dt,
                           std::vector<std::uint8_t>& candidates, std::vector<std::uint8_t>& drifting) {
    const auto& articulations = scene.articulations.articulations;
    candidates.assign(articulations.size(), 0);
    drifting.assign(articulations.size(), 0);
    bool any = false;
    for (std::size_t a = 0; a < articulations.size(); ++a) {
        const auto& art = articulations[a];
        if (art.num_dof == 0 || !floats(scene, art)) continue;
        // The velocity-product terms vanish while nothing turns, however fast
        // the body moves: a body that only falls takes the plain step.
        const float turn = fastest_turn_rate(scene, art, vel) * dt;
        candidates[a] = turn >= kNegligibleTurn ? 1 : 0;
        drifting[a] = turn >= kFreeFlowTurn ? 1 : 0;
        any = any || candidates[a] != 0;
    }
    return any;
}

/// The velocity-product terms (Coriolis, centrifugal, gyroscopic) taken at
/// the step's start give kinetic energy at every step: a body turning at ω
/// gains about (ω·dt)² of its energy per step, and a floating chain spinning
/// near aligned axes fed its fast links until the factorisation failed.
/// A floating articulation takes them half a step on instead, at
/// v − dt/2·M⁻¹·c(v) with c(v) those terms at the step's start; the
/// predictor reads only the step's own pose and velocities, so that a state
/// still repeats its steps. It cannot see the rows that hold an articulation:
/// on a fixed base a welded box tumbled in it and the spinning arm lost
/// 1.6 % of its speed in 2 s, so a fixed base keeps the terms of the step's
/// start, as does an articulation whose mass matrix cannot be factored.
/// An articulation that `s.drifting` marks (and that can be factored) takes
/// no velocity-product terms in its rows at all: its step follows them in
/// its drift along the free flow, and `out.free_flow` marks it.
/// Runs for the candidates `s` marks, at the pose `s` kept; `factors` are
/// the step's, begun over `out.mass_matrix`, so the constraint build reads
/// the ones made here.
void correct_to_half_step(const LowPhyScene& scene, const crba::BiasForceInput& at_start, float dt,
                          InertiaMatrixBiasForce& out, algorithm::ArticulationFactors& factors, HalfStepScratch& s) {
    const std::span<const float> vel = at_start.dof_vel;
    const auto& articulations = scene.articulations.articulations;
    const auto bias_at = [&](std::span<const float> velocity, std::span<const std::uint8_t> selected) {
        s.bias_force.assign(scene.num_dof_vel, 0.0f);
        crba::BiasForceInput input = at_start;
        input.dof_vel = velocity;
        input.bias_force = s.bias_force;
        input.roots_from_dof_vel = true;
        crba::compute_bias_force_at_pose(scene, s.pose, input, selected);
    };
    // c(v): the bias force less its part at rest (gravity, applied forces).
    s.velocity.assign(vel.size(), 0.0f);
    bias_at(s.velocity, s.candidates);
    s.predicted.assign(articulations.size(), 0);
    for (std::uint64_t a = 0; a < articulations.size(); ++a) {
        if (s.candidates[a] == 0) continue;
        const auto& art = articulations[a];
        const algebra_sparse::LtlFactorization* factor = factors.factor(a);
        if (factor == nullptr) continue;
        if (s.drifting[a] != 0) {
            if (out.free_flow.empty()) out.free_flow.assign(articulations.size(), 0);
            out.free_flow[a] = 1;
            continue;
        }
        const std::span<float> step = vorrik_utils::check::slice(s.velocity, art.dof_start, art.num_dof);
        for (std::uint64_t d = 0; d < art.num_dof; ++d) {
            step[d] = out.bias_force[art.dof_start + d] - s.bias_force[art.dof_start + d];
        }
        factor->solve_in_place(step);
        for (std::uint64_t d = 0; d < art.num_dof; ++d) step[d] = vel[art.dof_start + d] - 0.5f * dt * step[d];
        s.predicted[a] = 1;
    }
    out.half_step_correction.assign(scene.num_dof_vel, 0.0f);
    for (std::uint64_t a = 0; a < out.free_flow.size(); ++a) {
        if (out.free_flow[a] == 0) continue;
        const auto& art = articulations[a];
        for (std::uint64_t d = art.dof_start; d < art.dof_start + art.num_dof; ++d) {
            out.half_step_correction[d] = s.bias_force[d] - out.bias_force[d];
        }
    }
    bias_at(s.velocity, s.predicted);
    for (std::uint64_t a = 0; a < articulations.size(); ++a) {
        if (s.predicted[a] == 0) continue;
        const auto& art = articulations[a];
        for (std::uint64_t d = art.dof_start; d < art.dof_start + art.num_dof; ++d) {
            out.half_step_correction[d] = s.bias_force[d] - out.bias_force[d];
        }
    }
}

}  // namespace

float fastest_turn_rate(const LowPhyScene& scene, const model::articulation::Articulation& art,
                        std::span<const float> vel) {
    float fastest = 0.0f;
    for (std::uint64_t j = art.joint_start; j < art.joint_start + art.num_joint; ++j) {
        const model::joint::LowJoint& joint = vorrik_utils::check::at(scene.joints.joints, j);
        const std::uint64_t v = joint.dof_vel_index;
        if (joint.kind == model::joint::kHinge) {
            fastest = std::max(fastest, std::fabs(vorrik_utils::check::at(vel, v)));
        } else if (joint.kind == model::joint::kBall) {
            const std::span<const float> w = vorrik_utils::check::slice(vel, v, 3);
            fastest = std::max(fastest, std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]));
        }
    }
    return fastest;
}

void add_armatures(const LowPhyScene& scene, const model::joint::JointArmatures& armatures,
                   std::vector<float>& mass_matrix) {
    std::size_t next = 0;
    for (const model::articulation::Articulation& art : scene.articulations.articulations) {
        const std::uint64_t n = art.num_dof;
        for (std::uint64_t j = art.joint_start; j < art.joint_start + art.num_joint; ++j) {
            if (j >= scene.joints.joints.size()) {
                throw IndexError(fmt::format("joint index {} out of range ({})", j, scene.joints.joints.size()));
            }
            if (next >= armatures.armatures.size()) {
                throw IndexError(fmt::format("armature {} out of range ({})", next, armatures.armatures.size()));
            }
            const float armature = armatures.armatures[next++];
            const model::joint::LowJoint& joint = scene.joints.joints[j];
            vorrik_utils::check::matrix_index(joint.dof_vel_index >= art.dof_start);
            const std::uint64_t k = joint.dof_vel_index - art.dof_start;
            for (std::uint64_t d = k; d < k + joint.num_dof(); ++d) {
                vorrik_utils::check::matrix_index(d < n);
                const std::uint64_t entry = art.mass_matrix_offset + d * n + d;
                if (entry >= mass_matrix.size()) {
                    throw IndexError(fmt::format("mass-matrix entry {} out of range ({})", entry, mass_matrix.size()));
                }
                mass_matrix[entry] += armature;
            }
        }
    }
}

Eigen::Vector3f effective_gravity(const model::options::Options& options, const data::InstanceState& state) {
    if (options.disable_gravity) return Eigen::Vector3f::Zero();
    if (const auto* own = state.components.find<model::options::GravityOverride>()) return own->gravity;
    return options.gravity;
}

void ComputeInertiaMatrixBiasForce::run_with_mems(graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const {
    const auto& options = ctx.model.components().get<model::options::Options>();
    const Eigen::Vector3f gravity = effective_gravity(options, ctx.state);
    if (!ctx.state.components.contains<InertiaMatrixBiasForce>()) ctx.state.components.insert(InertiaMatrixBiasForce{});

    const auto& scene = world_or_model<LowPhyScene>(ctx.state, ctx.model);
    const auto& inertias = world_or_model<model::link::LinkInertias>(ctx.state, ctx.model);
    const auto& kinematics = world_or_model<data::kinematics::LinkKinematics>(ctx.state, ctx.model);
    const auto& dofs = world_or_model<data::kinematics::DofKinematics>(ctx.state, ctx.model);
    const auto& dynamics = world_or_model<data::dynamics::DynamicsData>(ctx.state, ctx.model);
    const auto& armatures = world_or_model<model::joint::JointArmatures>(ctx.state, ctx.model);
    auto& out = ctx.state.components.get_mut<InertiaMatrixBiasForce>();

    const MotionVector base_acceleration{Eigen::Vector3f::Zero(), -gravity};

    // Zeroed, not just resized: entries between branches are never written, and
    // a block left over from another tree layout of the same size must not leak.
    out.mass_matrix.assign(scene.articulations.mass_matrix_size, 0.0f);
    out.bias_force.assign(scene.num_dof_vel, 0.0f);
    const crba::BiasForceInput bias{kinematics, dofs.vel, dynamics.external_forces, base_acceleration,
                                    out.bias_force};
    auto half_step = mems.take<HalfStepScratch>();
    const bool predicts = mark_turning_floating(scene, dofs.vel, options.timestep, half_step->candidates, half_step->drifting);
    const crba::GeneralizedInertiaInput matrix{kinematics.local_transforms, out.mass_matrix};
    if (predicts) {
        crba::compute_inertia_matrix_and_bias_force(scene, inertias, matrix, bias, half_step->pose, mems);
    } else {
        crba::compute_inertia_matrix_and_bias_force(scene, inertias, matrix, bias, mems);
    }
    add_armatures(scene, armatures, out.mass_matrix);
    ctx.pipeline.ensure<MassMatrixFactors>();
    algorithm::ArticulationFactors& factors =
        ctx.pipeline.entries.get_mut<MassMatrixFactors>().begin(scene, out.mass_matrix);
    out.half_step_correction.clear();
    out.free_flow.clear();
    if (predicts) correct_to_half_step(scene, bias, options.timestep, out, factors, *half_step);
}

}  // namespace rararerud_core::pipeline::inertia_force
