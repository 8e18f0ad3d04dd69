/*
 * Advances the articulations marked in `free_flow` through one step of motion without link forces,
 * while the others get one plain position step. `integrate` cuts the step into midpoint substeps,
 * each of which finds the acceleration twice: link kinematics, mass matrix and bias force, then a
 * solve with the factored matrix. Trial poses live in a pooled `DriftScratch` that the helpers
 * overwrite in turn, so its matrix and acceleration belong to the latest evaluation. At the end
 * the velocities are rescaled to the starting kinetic energy and the marked entries copied back.
 */
#include "rararerud_core/pipeline/constraints/free_flow.hpp"

#include "rararerud_core/algorithm/articulation_factors.hpp"
#include "rararerud_core/algorithm/forward_kinematics.hpp"
#include "rararerud_core/algorithm/inertia_matrix_method.hpp"
#include "rararerud_core/algorithm/integrator.hpp"
#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/model/link.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/inertia_force.hpp"
#include "rararerud_core/pipeline/world_or_model.hpp"
#include "rararerud_core/query.hpp"

#include "tarquen_math/spatial/spatial_vec.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace rararerud_core::pipeline::constraints::free_flow {

namespace {

namespace crba = algorithm::inertia_matrix_method::composite_rigidbody_algrithm;
namespace check = vorrik_utils::check;
using data::kinematics::DofKinematics;
using model::scene::LowPhyScene;
using tarquen_math::spatial::spatial_vec::ForceVector;
using tarquen_math::spatial::spatial_vec::MotionVector;

// `state` and `midpoint` are inputs to an evaluation and are not written by it, which is why
// `accelerate` can take one of them together with the whole scratch.
struct DriftScratch {
    DofKinematics state;
    DofKinematics midpoint;
    data::kinematics::LinkKinematics links;
    data::kinematics::GlobalTransforms globals;
    std::vector<float> mass_matrix;
    std::vector<float> bias_force;
    std::vector<float> acceleration;
    std::vector<ForceVector> no_forces;
    algorithm::ArticulationFactors factors;
};

/// What one evaluation of the flow reads besides the state.
struct Flow {
    const LowPhyScene& scene;
    const model::link::LinkInertias& inertias;
    const model::joint::JointArmatures& armatures;
    // One byte per articulation, indexed like the scene's articulations; nonzero means it takes
    // part. Loops run to this span's length, so it must not be longer than the articulation list.
    std::span<const std::uint8_t> marked;
};

/// The pose's link kinematics and mass matrix (armatures included) in `s`.
void evaluate_pose(const Flow& flow, const DofKinematics& state, DriftScratch& s, vorrik_utils::mem::ObjectPools& mems,
                   bool with_bias) {
    algorithm::forward_kinematics::forward_kinematics(flow.scene, s.links, s.globals, state);
    s.mass_matrix.assign(flow.scene.articulations.mass_matrix_size, 0.0f);
    const crba::GeneralizedInertiaInput matrix{s.links.local_transforms, s.mass_matrix};
    if (with_bias) {
        s.bias_force.assign(flow.scene.num_dof_vel, 0.0f);
        // `no_forces` is all zero and so is the motion vector, so the bias depends on the pose and
        // the velocities alone.
        const crba::BiasForceInput bias{s.links, state.vel, s.no_forces, MotionVector::zero(), s.bias_force};
        crba::compute_inertia_matrix_and_bias_force(flow.scene, flow.inertias, matrix, bias, mems);
    } else {
        crba::compute_generalized_inertia_matrix(flow.scene, flow.inertias, matrix, mems);
    }
    // Comes after either branch, since it adds to the finished matrix; the factorization and the
    // energy then see the same inertia.
    inertia_force::add_armatures(flow.scene, flow.armatures, s.mass_matrix);
}

/// v̇ = −M(q)⁻¹·c(q, v) of the marked articulations into `s.acceleration`.
void accelerate(const Flow& flow, const DofKinematics& state, DriftScratch& s, vorrik_utils::mem::ObjectPools& mems) {
    evaluate_pose(flow, state, s, mems, true);
    s.factors.begin(flow.scene, s.mass_matrix, false);
    // Unmarked articulations keep these zeros, so the substeps leave their velocities as they
    // were.
    s.acceleration.assign(flow.scene.num_dof_vel, 0.0f);
    const auto& articulations = flow.scene.articulations.articulations;
    for (std::uint64_t a = 0; a < flow.marked.size(); ++a) {
        if (flow.marked[a] == 0) continue;
        const auto& art = articulations[a];
        const std::span<float> acc = check::slice(s.acceleration, art.dof_start, art.num_dof);
        const algebra_sparse::LtlFactorization* factor = s.factors.factor(a);
        // Its link inertias factored at the step's start, so only a pose
        // gone non-finite fails: the step's end reports it as such.
        if (factor == nullptr) {
            std::fill(acc.begin(), acc.end(), std::numeric_limits<float>::quiet_NaN());
            continue;
        }
        // The right-hand side −c is written into the result slice and solved there, so no second
        // buffer is needed.
        for (std::uint64_t d = 0; d < art.num_dof; ++d) acc[d] = -s.bias_force[art.dof_start + d];
        factor->solve_in_place(acc);
    }
}

/// ½·vᵀ·M·v of the articulation's block of `mass_matrix`.
double kinetic_energy(const model::articulation::Articulation& art, std::span<const float> mass_matrix,
                      std::span<const float> vel) {
    // The block is dense, n by n, and both triangles are read. With M = diag(2, 4) and v = (1, 1)
    // the sum is 6 and the energy 3. Summing in double keeps rounding low for the ratio that
    // `integrate` takes.
    const std::uint64_t n = art.num_dof;
    const std::span<const float> m = check::slice(mass_matrix, art.mass_matrix_offset, n * n);
    const std::span<const float> v = check::slice(vel, art.dof_start, n);
    double sum = 0.0;
    for (std::uint64_t i = 0; i < n; ++i) {
        double row = 0.0;
        for (std::uint64_t j = 0; j < n; ++j) row += double(m[i * n + j]) * double(v[j]);
        sum += double(v[i]) * row;
    }
    return 0.5 * sum;
}

/// The substeps that keep every marked articulation's hinges and balls
/// within `kSubstepTurn` at the velocities `vel`.
std::uint32_t substeps(const LowPhyScene& scene, std::span<const std::uint8_t> marked, std::span<const float> vel,
                       float dt) {
    float fastest = 0.0f;
    for (std::uint64_t a = 0; a < marked.size(); ++a) {
        if (marked[a] == 0) continue;
        fastest = std::max(fastest, inertia_force::fastest_turn_rate(scene, scene.articulations.articulations[a], vel));
    }
    // Rounds up, so a turn of 2.3 times `kSubstepTurn` takes 3 substeps. Articulations at rest
    // give 0, which is raised to 1 because the caller divides by the count. The cap is compared as
    // a float, before the cast, so a huge count never reaches the integer conversion.
    const float count = std::ceil(fastest * dt / kSubstepTurn);
    return count >= float(kMaxSubsteps) ? kMaxSubsteps : std::max<std::uint32_t>(1, std::uint32_t(count));
}

/// Copies the positions and velocities of the articulations that
/// `free_flow` marks from `from` to `to`.
void copy_marked(const LowPhyScene& scene, std::span<const std::uint8_t> free_flow, const DofKinematics& from,
                 DofKinematics& to) {
    const auto& articulations = scene.articulations.articulations;
    for (std::uint64_t a = 0; a < free_flow.size(); ++a) {
        if (free_flow[a] == 0) continue;
        const auto& art = check::at(articulations, a);
        std::copy_n(check::slice(from.vel, art.dof_start, art.num_dof).begin(), art.num_dof,
                    check::slice(to.vel, art.dof_start, art.num_dof).begin());
        // Positions go joint by joint, since a joint can have more position entries than DOFs: a
        // quaternion takes four for three angular velocities.
        for (std::uint64_t j = art.joint_start; j < art.joint_start + art.num_joint; ++j) {
            const model::joint::LowJoint& joint = check::at(scene.joints.joints, j);
            const std::uint64_t p = joint.dof_pos_index;
            std::copy_n(check::slice(from.pos, p, joint.num_pos()).begin(), joint.num_pos(),
                        check::slice(to.pos, p, joint.num_pos()).begin());
        }
    }
}

}  // namespace

// On entry `dofs` holds the pose and velocities at the start of the step, and `start_mass_matrix`
// must belong to that pose, as the two together give the energy to keep. `dofs` is written only at
// the very end.
void integrate(graph::StepContext ctx, std::span<const std::uint8_t> free_flow, std::span<const float> start_mass_matrix,
               float dt, DofKinematics& dofs, vorrik_utils::mem::ObjectPools& mems) {
    const auto& scene = world_or_model<LowPhyScene>(ctx.state, ctx.model);
    const Flow flow{
        .scene = scene,
        .inertias = world_or_model<model::link::LinkInertias>(ctx.state, ctx.model),
        .armatures = world_or_model<model::joint::JointArmatures>(ctx.state, ctx.model),
        .marked = free_flow,
    };
    auto scratch = mems.take<DriftScratch>();
    DriftScratch& s = *scratch;
    // The scratch works on its own link kinematics and transforms, so forward kinematics at trial
    // poses does not touch those in the state's components.
    s.links = query::query<const data::kinematics::LinkKinematics>(std::as_const(ctx.state.components));
    s.globals = query::query<const data::kinematics::GlobalTransforms>(std::as_const(ctx.state.components));
    s.no_forces.assign(scene.links.size(), ForceVector::zero());
    s.state.pos = dofs.pos;
    s.state.vel = dofs.vel;

    // Midpoint substeps: the velocities half a substep on move the pose and
    // their accelerations the velocities.
    const std::uint32_t count = substeps(scene, free_flow, dofs.vel, dt);
    // With dt = 0.01 and 4 substeps h is 0.0025, and the midpoint lies 0.00125 after the start of
    // each.
    const float h = dt / float(count);
    for (std::uint32_t k = 0; k < count; ++k) {
        accelerate(flow, s.state, s, mems);
        // The midpoint starts again from the substep's start pose, and `state` itself stays put
        // until the second evaluation is done.
        s.midpoint.pos = s.state.pos;
        algorithm::integrator::integrate_position(scene.links, scene.joints, s.state.vel, s.midpoint.pos, 0.5f * h);
        s.midpoint.vel = s.state.vel;
        for (std::size_t d = 0; d < s.midpoint.vel.size(); ++d) s.midpoint.vel[d] += 0.5f * h * s.acceleration[d];
        accelerate(flow, s.midpoint, s, mems);
        // The pose moves with the midpoint's velocities, not with those of the substep's start;
        // the acceleration used next is the midpoint's too.
        algorithm::integrator::integrate_position(scene.links, scene.joints, s.midpoint.vel, s.state.pos, h);
        for (std::size_t d = 0; d < s.state.vel.size(); ++d) s.state.vel[d] += h * s.acceleration[d];
    }

    // The flow keeps ½·vᵀ·M(q)·v; what the substeps miss of it is taken off
    // the velocities, so that no step gives energy.
    evaluate_pose(flow, s.state, s, mems, false);
    const auto& articulations = scene.articulations.articulations;
    for (std::uint64_t a = 0; a < free_flow.size(); ++a) {
        if (free_flow[a] == 0) continue;
        const auto& art = articulations[a];
        const double before = kinetic_energy(art, start_mass_matrix, dofs.vel);
        const double after = kinetic_energy(art, s.mass_matrix, s.state.vel);
        // An articulation at rest has no energy to divide by, and a NaN fails these tests as well:
        // its velocities stay NaN and are copied out, so the failure remains visible.
        if (!(after > 0.0) || !(before >= 0.0)) continue;
        // Energy grows with the square of speed, hence the root: 0.9 before and 1.6 after give a
        // factor of 0.75. A loss is made up in the same way, with a factor above 1.
        const float scale = float(std::sqrt(before / after));
        for (float& v : check::slice(s.state.vel, art.dof_start, art.num_dof)) v *= scale;
    }
    // Moves every joint by the whole step with the starting velocities, which is the final result
    // for unmarked articulations. The copy must come after it, as it replaces the marked ones'
    // positions and velocities.
    algorithm::integrator::integrate_position(scene.links, scene.joints, dofs.vel, dofs.pos, dt);
    copy_marked(scene, free_flow, s.state, dofs);
}

}  // namespace rararerud_core::pipeline::constraints::free_flow
