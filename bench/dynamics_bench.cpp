// Forward kinematics, mass matrix and bias force of a 7-DOF arm and a
// 27-DOF humanoid-like tree, each call on a warmed-up world.

#include "support/allocation_counter.hpp"
#include "example_scenes/articulated.hpp"

#include "rararerud_core/algorithm/forward_kinematics.hpp"
#include "rararerud_core/algorithm/inertia_matrix_method.hpp"
#include "rararerud_core/algorithm/rne.hpp"
#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/sim/world.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/pipeline/inertia_force.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

namespace rc = rararerud_core;
using rc::data::kinematics::DofKinematics;
using rc::data::kinematics::GlobalTransforms;
using rc::data::kinematics::LinkKinematics;

/// One world of the arm (0) or the humanoid (1) in a bent, moving pose.
struct Bench {
    rc::model::Model model;
    // Declared after the model because members are initialised in declaration order and the world
    // is built from the model.
    rc::sim::World world;
    rc::data::PipelineData pipeline;

    // Sets the pose and velocities, then runs the kinematics and the inertia stage once. The
    // benchmarks that call a single algorithm rely on this: they read the link transforms and
    // write to the matrix and force that these two stages have already filled.
    explicit Bench(std::int64_t which)
        : model(example_scenes::make_model(which == 0 ? example_scenes::seven_dof_arm()
                                                          : example_scenes::humanoid_tree())),
          world(model) {
        const auto& scene = model.components().get<rc::model::scene::LowPhyScene>();
        auto& dofs = world.state.components.get_mut<DofKinematics>();
        for (const auto& joint : scene.joints.joints) {
            if (joint.kind == rc::model::joint::kBall) {
                // A turn of 0.3 rad about a unit axis gives a unit quaternion, which a ball joint
                // position has to be.
                const Eigen::Quaternionf q(Eigen::AngleAxisf(0.3f, Eigen::Vector3f(1, 2, 3).normalized()));
                const auto p = joint.dof_pos_index;
                // A ball joint takes four position values, stored x, y, z, w from its own index
                // on: here about 0.040, 0.080, 0.120 and 0.989.
                dofs.pos[p] = q.x(), dofs.pos[p + 1] = q.y(), dofs.pos[p + 2] = q.z(), dofs.pos[p + 3] = q.w();
            } else if (joint.kind != rc::model::joint::kTranslation) {
                // Translation joints do not get here and keep the position the world gave them.
                dofs.pos[joint.dof_pos_index] = 0.4f;
            }
        }
        // Gives a fixed spread of speeds, the same on each run: 0 for k = 0, about 0.084 for k = 1
        // and 0.091 for k = 2. With motion in the tree, the bias force has velocity terms to work
        // out as well as gravity.
        for (std::size_t k = 0; k < dofs.vel.size(); ++k) dofs.vel[k] = 0.1f * std::sin(static_cast<float>(k));
        // Kinematics goes first because the mass matrix and bias force are computed from the link
        // transforms it writes.
        rc::pipeline::forward::ForwardKinematic{}.run(ctx());
        rc::pipeline::inertia_force::ComputeInertiaMatrixBiasForce{}.run_with_mems(ctx(), vorrik_utils::mem::mem_pool());
    }

    rc::graph::StepContext ctx() { return {model, world.state, pipeline}; }
    const rc::model::scene::LowPhyScene& scene() const { return model.components().get<rc::model::scene::LowPhyScene>(); }
};

// Has to agree with the choice in the Bench constructor: 0 is the arm, any other value the
// humanoid.
const char* label(std::int64_t which) { return which == 0 ? "arm7" : "humanoid27"; }

void BM_ForwardKinematics(benchmark::State& state) {
    Bench b(state.range(0));
    auto& links = b.world.state.components.get_mut<LinkKinematics>();
    auto& globals = b.world.state.components.get_mut<GlobalTransforms>();
    const auto& dofs = b.world.state.components.get<DofKinematics>();
    // Calls the algorithm directly rather than through its stage. The components are looked up
    // once beforehand; only the scene lookup is repeated in each call and so is timed.
    const auto call = [&] { rc::algorithm::forward_kinematics::forward_kinematics(b.scene(), links, globals, dofs); };
    for (auto _ : state) {
        call();
        benchmark::DoNotOptimize(globals.transforms.data());
    }
    bench::report_allocations(state, call);
    // Counts velocity DOFs, which can be fewer than the position values, since a ball joint has
    // three of the former and four of the latter.
    state.counters["dofs"] = static_cast<double>(b.scene().num_dof_vel);
    state.SetLabel(label(state.range(0)));
}

void BM_MassMatrix(benchmark::State& state) {
    Bench b(state.range(0));
    auto& mems = vorrik_utils::mem::mem_pool();
    const auto& links = b.world.state.components.get<LinkKinematics>();
    const auto& inertias = b.model.components().get<rc::model::link::LinkInertias>();
    auto& out = b.world.state.components.get_mut<rc::pipeline::inertia_force::InertiaMatrixBiasForce>();
    const auto call = [&] {
        // Reads the local transforms left by the constructor and writes over the same matrix, so
        // each call repeats the same work.
        rc::algorithm::inertia_matrix_method::composite_rigidbody_algrithm::compute_generalized_inertia_matrix(
            b.scene(), inertias, {links.local_transforms, out.mass_matrix}, mems);
    };
    for (auto _ : state) {
        call();
        benchmark::DoNotOptimize(out.mass_matrix.data());
    }
    bench::report_allocations(state, call);
    state.SetLabel(label(state.range(0)));
}

void BM_BiasForce(benchmark::State& state) {
    using tarquen_math::spatial::spatial_vec::ForceVector;
    using tarquen_math::spatial::spatial_vec::MotionVector;
    Bench b(state.range(0));
    auto& mems = vorrik_utils::mem::mem_pool();
    const auto& links = b.world.state.components.get<LinkKinematics>();
    const auto& inertias = b.model.components().get<rc::model::link::LinkInertias>();
    const auto& dynamics = b.world.state.components.get<rc::data::dynamics::DynamicsData>();
    auto& out = b.world.state.components.get_mut<rc::pipeline::inertia_force::InertiaMatrixBiasForce>();
    // Gravity enters as an upward acceleration of the base, with no angular part. A 1 kg link at
    // rest then needs 9.81 N of support, just as it would under gravity, and no separate weight
    // force is added.
    const MotionVector base{Eigen::Vector3f::Zero(), Eigen::Vector3f(0, 0, 9.81f)};
    const auto call = [&] {
        // Inverse dynamics yields M * qdd + bias, so the result is the bias force alone only when
        // these accelerations, one per velocity DOF, are all zero.
        auto qdd = mems.take_sized<float>(b.scene().num_dof_vel);
        // The per-link accelerations and forces are working buffers from the pool. They are taken
        // inside the call, so the cost of taking them is timed too.
        auto acc = mems.take<std::vector<MotionVector>>();
        auto force = mems.take<std::vector<ForceVector>>();
        rc::algorithm::rne::InverseDynamicsOutput output{out.bias_force, *acc, *force};
        rc::algorithm::rne::inverse_dynamics(b.scene(), inertias, {*qdd, links, dynamics.external_forces, base},
                                             output);
    };
    for (auto _ : state) {
        call();
        benchmark::DoNotOptimize(out.bias_force.data());
    }
    bench::report_allocations(state, call);
    state.SetLabel(label(state.range(0)));
}

void BM_KinematicsAndDynamicsStages(benchmark::State& state) {
    Bench b(state.range(0));
    const auto call = [&] {
        // Runs whole stages in dependency order, so unlike the benchmarks above this also times
        // the stages' own overhead around the algorithms.
        rc::pipeline::forward::ForwardKinematic{}.run(b.ctx());
        rc::pipeline::forward::ComputeDofWorldAxes{}.run(b.ctx());
        rc::pipeline::inertia_force::ComputeInertiaMatrixBiasForce{}.run_with_mems(b.ctx(), vorrik_utils::mem::mem_pool());
    };
    // The constructor does not run ComputeDofWorldAxes, so one untimed call is needed here to warm
    // up that stage too.
    call();
    for (auto _ : state) call();
    bench::report_allocations(state, call);
    state.SetLabel(label(state.range(0)));
}

// Each function is registered twice, with 0 for the arm and 1 for the humanoid.
BENCHMARK(BM_ForwardKinematics)->Arg(0)->Arg(1);
BENCHMARK(BM_MassMatrix)->Arg(0)->Arg(1);
BENCHMARK(BM_BiasForce)->Arg(0)->Arg(1);
BENCHMARK(BM_KinematicsAndDynamicsStages)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
