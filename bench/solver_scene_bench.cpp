// Whole steps with the solver settings a compiled scene gets by default (100
// sweeps or iterations at most, tolerance 0.001, relaxation 1) on the
// compiler's default solver, projected Gauss-Seidel (solver:0), and on the
// primal Newton solver (solver:3), each on the dense and the sparse back end
// (sparse:0, sparse:1): the demo's humanoid-like tree resting on the ground
// (with and without friction loss), the same tree falling from its start
// pose and landing, and a stack of ten boxes resting on the ground.
// Each reports the sweeps (PGS) or Newton iterations run per step (mean and
// largest, counted with the solve report on), the steps whose solve ran to
// the cap, and the time per step with the report off; the falling tree
// restarts from its start pose every 400 steps, inside the timing. A resting
// scene is settled on the solver it is measured on.

#include "support/allocation_counter.hpp"
#include "support/stop_counters.hpp"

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
#include <array>
#include <cstdint>
#include <memory>

namespace {

namespace rc = rararerud_core;
namespace rcol = rararerud_collision;
using rc::algorithm::impulse_method::SolverBackend;
using rc::data::kinematics::DofKinematics;

constexpr std::uint8_t kPgs = 0;
constexpr std::uint8_t kNewton = 3;
// Long enough for the tree to fall, land and come to rest.
constexpr int kSettleSteps = 2000;
// The steps from the start pose to landing and the first bounces.
constexpr int kFallSteps = 400;
// Resting steps over which the sweeps or iterations are counted.
constexpr int kCountSteps = 200;

/// The demo's tree; `frictionloss` 0 drops the joints' friction loss rows.
rc::model::Model humanoid(float frictionloss) {
    return example_scenes::humanoid_on_ground({.limits = true, .springs = true, .frictionloss = frictionloss});
}

/// Ten boxes of 1 kg, 0.2 × 0.2 × 0.1 m, stacked on the ground plane.
rc::model::Model box_stack() {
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
    rc::model::Model m = example_scenes::make_model(std::move(builder), example_scenes::compiled_default_options());
    example_scenes::install_contacts(m, colliders);
    return m;
}

rc::model::Model on_solver(rc::model::Model model, std::uint8_t solver) {
    model.components_mut().get_mut<rc::model::options::Options>().solver_type = solver;
    return model;
}

void set_report(rc::model::Model& model, bool on) {
    model.components_mut().get_mut<rc::pipeline::constraints::ConstraintsReportModel>().flag = on ? 1 : 0;
}

/// A model on one solver and the world its measured steps start from. The
/// world points at the model, so a case never moves.
struct SceneCase {
    SceneCase(rc::model::Model m, std::uint8_t solver, int settle_steps, bool bent)
        : model(on_solver(std::move(m), solver)), start(model, rcol::builder::contact_step_graph()) {
        if (bent) example_scenes::perturb_pose(model, start.state.components.get_mut<DofKinematics>(), 1);
        for (int n = 0; n < settle_steps; ++n) start.step();
    }

    rc::model::Model model;
    rc::sim::World start;
};

/// The case of one scene per solver type, built when first asked for.
class SceneCases {
public:
    using Build = rc::model::Model (*)();

    SceneCases(Build build, int settle_steps, bool bent) : build_(build), settle_steps_(settle_steps), bent_(bent) {}

    SceneCase& on(std::uint8_t solver) {
        std::unique_ptr<SceneCase>& slot = cases_[solver];
        if (!slot) slot = std::make_unique<SceneCase>(build_(), solver, settle_steps_, bent_);
        return *slot;
    }

private:
    Build build_;
    int settle_steps_;
    bool bent_;
    std::array<std::unique_ptr<SceneCase>, kNewton + 1> cases_;
};

/// Steps a copy of the case's start world on the benchmark's solver and back
/// end, `count` steps with the solve report on, reporting the sweeps or
/// iterations per step (mean and largest) and the steps at the cap, then
/// times steps with the report off. A resting scene is stepped on; a falling
/// one (`restart` > 0) starts again from the start world every `restart`
/// steps.
void measure(benchmark::State& state, SceneCases& cases, int count, int restart = 0) {
    SceneCase& scene = cases.on(static_cast<std::uint8_t>(state.range(0)));
    const SolverBackend backend = state.range(1) != 0 ? SolverBackend::Sparse : SolverBackend::Dense;
    rc::sim::World world = scene.start;
    auto scratch = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), scene.model);
    int since = 0;
    const auto step = [&] {
        if (restart > 0 && since == restart) {
            world = scene.start;
            since = 0;
        }
        world.step(*scratch, 0, backend);
        ++since;
    };
    set_report(scene.model, true);
    const std::uint64_t cap = scene.model.components().get<rc::model::options::Options>().max_iterations;
    std::uint64_t total = 0, largest = 0, at_cap = 0;
    bench::StopCounts stops;
    for (int n = 0; n < count; ++n) {
        step();
        const auto& report = world.state.components.get<rc::pipeline::constraints::SolveConstraintsReport>();
        const auto iterations = report.max_unilateral_iter;
        stops.add(report);
        total += iterations;
        largest = std::max(largest, iterations);
        at_cap += iterations == cap ? 1 : 0;
    }
    set_report(scene.model, false);
    state.counters["iterations"] = static_cast<double>(total) / static_cast<double>(count);
    state.counters["max_iterations"] = static_cast<double>(largest);
    state.counters["cap_steps"] = static_cast<double>(at_cap);
    stops.report(state, count);
    if (restart == 0) bench::report_allocations(state, step);
    for (auto _ : state) step();
}

void BM_RestingHumanoid(benchmark::State& state) {
    static SceneCases cases([] { return humanoid(0.5f); }, kSettleSteps, true);
    measure(state, cases, kCountSteps);
}

/// The same tree without friction loss, for the iterations its rows cost.
void BM_RestingHumanoidNoFrictionLoss(benchmark::State& state) {
    static SceneCases cases([] { return humanoid(0.0f); }, kSettleSteps, true);
    measure(state, cases, kCountSteps);
}

void BM_FallingHumanoid(benchmark::State& state) {
    static SceneCases cases([] { return humanoid(0.5f); }, 0, true);
    measure(state, cases, kFallSteps, kFallSteps);
}

void BM_RestingBoxStack(benchmark::State& state) {
    static SceneCases cases(box_stack, kSettleSteps, false);
    measure(state, cases, kCountSteps);
}

void solvers_and_backends(benchmark::internal::Benchmark* b) {
    b->ArgNames({"solver", "sparse"});
    for (const std::int64_t solver : {kPgs, kNewton}) {
        for (const std::int64_t sparse : {0, 1}) b->Args({solver, sparse});
    }
}

}  // namespace

BENCHMARK(BM_RestingHumanoid)->Apply(solvers_and_backends);
BENCHMARK(BM_RestingHumanoidNoFrictionLoss)->Apply(solvers_and_backends);
BENCHMARK(BM_FallingHumanoid)->Apply(solvers_and_backends);
BENCHMARK(BM_RestingBoxStack)->Apply(solvers_and_backends);

BENCHMARK_MAIN();
