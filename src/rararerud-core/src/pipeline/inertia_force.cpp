#include "rararerud_core/pipeline/inertia_force.hpp"

#include "rararerud_core/algorithm/inertia_matrix_method.hpp"
#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/model/link.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/world_or_model.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <cmath>

namespace rararerud_core::pipeline::inertia_force {

namespace {

using model::scene::LowPhyScene;
using tarquen_math::spatial::spatial_vec::MotionVector;

/// Adds each joint's armature to its DOFs' diagonal entries, consuming the
/// armatures in articulation and joint order.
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

namespace crba = algorithm::inertia_matrix_method::composite_rigidbody_algrithm;

/// Below this turn of any DOF in one step the velocity-product terms are
/// taken at the step's start.
constexpr float kNegligibleTurn = 1e-4f;

struct HalfStepScratch {
    std::vector<float> velocity;
    std::vector<float> bias_force;
};

/// The velocity-product terms (Coriolis, centrifugal, gyroscopic) taken at
/// the step's start give kinetic energy at every step: a body turning at ω
/// gains about (ω·dt)² of its energy per step, and a floating chain spinning
/// near aligned axes fed its fast links until the factorisation failed.
/// They are taken at the velocities half a step on instead, v + dt/2·a with
/// a the last step's acceleration: that holds every constraint and contact
/// the last step held (a predictor from the mass matrix alone let a welded
/// box tumble and slowed its spinning arm by 1.6 % in 2 s). `dof_acc` is
/// zero before the first step, which then takes them at its start.
void correct_to_half_step(const LowPhyScene& scene, const model::link::LinkInertias& inertias,
                          const crba::BiasForceInput& at_start, std::span<const float> dof_acc, float dt,
                          InertiaMatrixBiasForce& out, vorrik_utils::mem::ObjectPools& mems) {
    out.half_step_correction.clear();
    const std::span<const float> vel = at_start.dof_vel;
    float fastest = 0.0f;
    for (const float v : vel) fastest = std::max(fastest, std::fabs(v));
    if (!(fastest * dt >= kNegligibleTurn)) return;
    vorrik_utils::check::eq(dof_acc.size(), vel.size());

    auto scratch_guard = mems.take<HalfStepScratch>();
    HalfStepScratch& s = *scratch_guard;
    s.velocity.resize(vel.size());
    for (std::size_t d = 0; d < vel.size(); ++d) s.velocity[d] = vel[d] + 0.5f * dt * dof_acc[d];
    s.bias_force.assign(scene.num_dof_vel, 0.0f);
    crba::BiasForceInput half_step = at_start;
    half_step.dof_vel = s.velocity;
    half_step.bias_force = s.bias_force;
    half_step.roots_from_dof_vel = true;
    crba::compute_inertia_matrix_and_bias_force(scene, inertias, {at_start.kinematics.local_transforms, out.mass_matrix},
                                                half_step, mems);
    out.half_step_correction.resize(scene.num_dof_vel);
    for (std::size_t d = 0; d < out.half_step_correction.size(); ++d) {
        out.half_step_correction[d] = s.bias_force[d] - out.bias_force[d];
    }
}

}  // namespace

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
    crba::compute_inertia_matrix_and_bias_force(scene, inertias, {kinematics.local_transforms, out.mass_matrix}, bias,
                                                mems);
    add_armatures(scene, armatures, out.mass_matrix);
    correct_to_half_step(scene, inertias, bias, dofs.acc, options.timestep, out, mems);
}

}  // namespace rararerud_core::pipeline::inertia_force
