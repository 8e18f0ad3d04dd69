// Whole steps on the primal Newton solver with the compiled scene's default
// solver settings (100 iterations at most, tolerance 0.001): the demo's
// humanoid-like tree resting on the ground, the same tree falling from its
// start pose and landing, and a stack of ten boxes resting on the ground.
// Each reports the Newton iterations run per step (mean and largest, counted
// with the solve report on), the steps whose solve ran to the iteration cap,
// and the time per step with the report off; the
// falling tree restarts from its start pose every 400 steps, inside the timing.

#include "support/allocation_counter.hpp"

#include "example_scenes/ground_contact.hpp"
#include "example_scenes/start_pose.hpp"

#include "rararerud_collision/builder.hpp"
#include "rararerud_core/algorithm/impulse_method/backend.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/sim/world.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace {

namespace rc = rararerud_core;
namespace rcol = rararerud_collision;
using rc::algorithm::impulse_method::SolverBackend;
using rc::data::kinematics::DofKinematics;

constexpr std::uint8_t kNewton = 3;
// Long enough for the tree to fall, land and come to rest.
constexpr int kSettleSteps = 2000;
// The steps from the start pose to landing and the first bounces.
constexpr int kFallSteps = 400;
// Resting steps over which the iterations are counted.
constexpr int kCountSteps = 200;

/// `model` on Newton. The solve report, which counts the iterations, is
/// switched on only while counting, so that it is not part of the timed step.
rc::model::Model on_newton(rc::model::Model model) {
    model.components_mut().get_mut<rc::model::options::Options>().solver_type = kNewton;
    return model;
}

void set_report(rc::model::Model& model, bool on) {
    model.components_mut().get_mut<rc::pipeline::constraints::ConstraintsReportModel>().flag = on ? 1 : 0;
}

/// The demo's tree; `frictionloss` 0 drops the joints' friction loss rows.
rc::model::Model& humanoid(float frictionloss = 0.5f) {
    static rc::model::Model with = on_newton(
        example_scenes::humanoid_on_ground({.limits = true, .springs = true, .frictionloss = 0.5f}));
    static rc::model::Model without =
        on_newton(example_scenes::humanoid_on_ground({.limits = true, .springs = true, .frictionloss = 0.0f}));
    return frictionloss > 0.0f ? with : without;
}

/// Ten boxes of 1 kg, 0.2 × 0.2 × 0.1 m, stacked on the ground plane.
rc::model::Model& box_stack() {
    static rc::model::Model model = [] {
        using Shape = rc::model::collider::Shape;
        example_scenes::LowPhySceneBuilder builder(2);
        example_scenes::ColliderSet colliders(builder, example_scenes::BodiesTouch::Each);
        colliders.add(0, Shape{Shape::InfinitePlane{}}, Eigen::Vector3f::Zero());
        const Eigen::Vector3f half(0.1f, 0.1f, 0.05f);
        const Eigen::Vector3f moments =
            Eigen::Vector3f(half.y() * half.y() + half.z() * half.z(), half.x() * half.x() + half.z() * half.z(),
                            half.x() * half.x() + half.y() * half.y()) /
            3.0f;
        for (int i = 0; i < 10; ++i) {
            const float z = half.z() * static_cast<float>(2 * i + 1);
            auto translation = example_scenes::joint_link(0, rc::model::joint::kTranslation, {0.0f, 0.0f, z},
                                                          Eigen::Vector3f::UnitZ(), std::nullopt);
            translation.armature = 0.0f;
            const std::uint64_t base = builder.add_link(translation);
            auto rotation = example_scenes::ball(base, Eigen::Vector3f::Zero(),
                                                 example_scenes::segment(1.0f, Eigen::Vector3f::Zero(), moments));
            rotation.armature = 0.0f;
            colliders.add(builder.add_link(rotation), Shape{Shape::Cuboid{half}}, Eigen::Vector3f::Zero());
        }
        rc::model::Model m = example_scenes::make_model(std::move(builder), example_scenes::ground_scene_options());
        example_scenes::install_contacts(m, colliders);
        return on_newton(std::move(m));
    }();
    return model;
}

/// A world of `model` after `steps` steps (from the start pose bent by seed 1 when `bent`).
rc::sim::World settled(const rc::model::Model& model, int steps, bool bent) {
    rc::sim::World w(model, rcol::builder::contact_step_graph());
    if (bent) example_scenes::perturb_pose(model, w.state.components.get_mut<DofKinematics>(), 1);
    for (int n = 0; n < steps; ++n) w.step();
    return w;
}

/// Steps a copy of `start` of `model` on `backend`, `count` steps with the
/// solve report on, reporting the Newton iterations per step (mean and
/// largest), then times steps with the report off. A resting scene is
/// stepped on; a falling one (`restart` > 0) starts again from `start` every
/// `restart` steps.
void measure(benchmark::State& state, rc::model::Model& model, const rc::sim::World& start, int count,
             int restart = 0) {
    const auto backend = static_cast<SolverBackend>(state.range(0));
    rc::sim::World world = start;
    auto scratch = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
    int since = 0;
    const auto step = [&] {
        if (restart > 0 && since == restart) {
            world = start;
            since = 0;
        }
        world.step(*scratch, 0, backend);
        ++since;
    };
    set_report(model, true);
    const std::uint64_t cap = model.components().get<rc::model::options::Options>().max_iterations;
    std::uint64_t total = 0, largest = 0, at_cap = 0;
    for (int n = 0; n < count; ++n) {
        step();
        const auto iterations =
            world.state.components.get<rc::pipeline::constraints::SolveConstraintsReport>().max_unilateral_iter;
        total += iterations;
        largest = std::max(largest, iterations);
        at_cap += iterations == cap ? 1 : 0;
    }
    set_report(model, false);
    state.counters["iterations"] = static_cast<double>(total) / static_cast<double>(count);
    state.counters["max_iterations"] = static_cast<double>(largest);
    state.counters["cap_steps"] = static_cast<double>(at_cap);
    if (restart == 0) bench::report_allocations(state, step);
    for (auto _ : state) step();
}

void BM_NewtonRestingHumanoid(benchmark::State& state) {
    static const rc::sim::World start = settled(humanoid(), kSettleSteps, true);
    measure(state, humanoid(), start, kCountSteps);
}

/// The same tree without friction loss, for the iterations its rows cost.
void BM_NewtonRestingHumanoidNoFrictionLoss(benchmark::State& state) {
    static const rc::sim::World start = settled(humanoid(0.0f), kSettleSteps, true);
    measure(state, humanoid(0.0f), start, kCountSteps);
}

void BM_NewtonFallingHumanoid(benchmark::State& state) {
    static const rc::sim::World start = settled(humanoid(), 0, true);
    measure(state, humanoid(), start, kFallSteps, kFallSteps);
}

void BM_NewtonRestingBoxStack(benchmark::State& state) {
    static const rc::sim::World start = settled(box_stack(), kSettleSteps, false);
    measure(state, box_stack(), start, kCountSteps);
}

void backends(benchmark::internal::Benchmark* b) {
    b->ArgName("sparse");
    b->Arg(static_cast<std::int64_t>(SolverBackend::Automatic));
    b->Arg(static_cast<std::int64_t>(SolverBackend::Sparse));
}

}  // namespace

BENCHMARK(BM_NewtonRestingHumanoid)->Apply(backends);
BENCHMARK(BM_NewtonRestingHumanoidNoFrictionLoss)->Apply(backends);
BENCHMARK(BM_NewtonFallingHumanoid)->Apply(backends);
BENCHMARK(BM_NewtonRestingBoxStack)->Apply(backends);

BENCHMARK_MAIN();
