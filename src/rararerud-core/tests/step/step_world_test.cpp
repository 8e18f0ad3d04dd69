// A step is all or nothing: a world whose step fails or turns non-finite is
// reported by that step and left as it was; in a batch the other worlds step.

#include "rararerud_core/algorithm/impulse_method/backend.hpp"
#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/data/low_data_builder.hpp"
#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/pipeline/default_pipeline.hpp"
#include "rararerud_core/pipeline/clear.hpp"
#include "rararerud_core/pipeline/constraints/joint/frictionloss_data.hpp"
#include "rararerud_core/pipeline/constraints/joint/limit_data.hpp"
#include "rararerud_core/sim/batch.hpp"
#include "rararerud_core/step/step_batch.hpp"
#include "rararerud_core/step/step_world.hpp"

#include "step_fixture.hpp"

#include "vorrik_utils/error.hpp"
#include "vorrik_utils/thread_pool.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace step_test {
namespace {

namespace im = rc::algorithm::impulse_method;
using rc::data::InstanceState;
using rc::data::dynamics::DynamicsData;
using rc::data::kinematics::DofKinematics;
using rc::pipeline::constraints::joint::frictionloss::FrictionLossLambdas;
using rc::pipeline::constraints::joint::limit::JointLimitData;
using rc::step::StepError;
using Graph = rc::step::StepGraph;

constexpr float kInf = std::numeric_limits<float>::infinity();

/// A pendulum (link 1) with a hard limit at ±0.35 and friction loss, and a
/// free-floating box (links 2, 3): hinge at DOF 0, then three translation
/// and three rotation DOFs.
rc::model::Model pendulum_and_box() {
    using ForceModel = tarquen_scene_descriptor::force::ConstraintForceModel;
    LowPhySceneBuilder builder(2);
    LowLinkDesc pendulum = link(0, rc::model::joint::kHinge, PluckerTransform::identity(),
                                body(1.0f, Eigen::Vector3f(0.0f, 0.0f, -1.0f)), Eigen::Vector3f::UnitY());
    pendulum.limit_force = ForceModel{ForceModel::Hard{0.0f, 0.2f}};
    pendulum.limit_range = {-0.35f, 0.35f};
    pendulum.frictionloss = 0.05f;
    builder.add_link(pendulum);
    add_free_body(builder, test_support::body(2.0f, Eigen::Vector3f::Zero(), Eigen::Vector3f(0.1f, 0.2f, 0.3f)));
    return test_support::make_model(std::move(builder), step_options());
}

InstanceState start_state(const rc::model::Model& model, float swing) {
    InstanceState state = rc::data::LowDataBuilder::build(model);
    auto& dofs = state.components.get_mut<DofKinematics>();
    dofs.pos[0] = swing;
    dofs.vel[4] = 0.5f;
    return state;
}

Graph default_graph() {
    Graph graph;
    rc::pipeline::add_default_stages(graph);
    graph.compile();
    return graph;
}

/// The message of the `StepError` of one step of `state` as world `world`.
std::string step_error(const Graph& graph, const rc::model::Model& model, InstanceState& state,
                       std::uint64_t world) {
    rc::data::PipelineData pipeline;
    try {
        rc::step::step_world(graph, model, state, pipeline, world, im::SolverBackend::Automatic);
    } catch (const StepError& e) {
        EXPECT_EQ(e.world(), world);
        return e.what();
    }
    return "<no error>";
}

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

/// What a failed step must leave as it was, compared bit for bit (a NaN
/// force given before the step is still there after it).
struct Integrated {
    DofKinematics dofs;
    DynamicsData dynamics;
    JointLimitData limits;
    FrictionLossLambdas friction_loss;
    bool operator==(const Integrated& o) const {
        return same_bits(dofs.pos, o.dofs.pos) && same_bits(dofs.vel, o.dofs.vel) && same_bits(dofs.acc, o.dofs.acc) &&
               same_bits(dynamics.external_forces, o.dynamics.external_forces) &&
               same_bits(dynamics.applied_forces, o.dynamics.applied_forces) &&
               same_bits(dynamics.applied_accelerations, o.dynamics.applied_accelerations) &&
               dynamics.has_external_force == o.dynamics.has_external_force && limits == o.limits &&
               friction_loss == o.friction_loss;
    }
};

Integrated integrated(const InstanceState& state) {
    return {state.components.get<DofKinematics>(), state.components.get<DynamicsData>(),
            state.components.get<JointLimitData>(), state.components.get<FrictionLossLambdas>()};
}

/// Gives the world an armature of -10 on the hinge (inertia 1 about it; the
/// free box's translation and ball joints keep none), so
/// its mass matrix does not factorise although every value is finite.
void make_hinge_mass_negative(InstanceState& state) {
    state.components.insert(rc::model::joint::JointArmatures{{-10.0f, 0.0f, 0.0f}});
}

/// A stage that fails after the step has integrated and cleared the forces.
struct FailAfterSolve {
    void run(rc::graph::StepContext) const { vorrik_utils::panic("stage failed"); }
};

TEST(StepWorld, AStepThatTurnsNonFiniteOrFailsIsReportedThenAndChangesNothing) {
    const rc::model::Model model = pendulum_and_box();
    const Graph graph = default_graph();
    Graph failing = default_graph();
    failing.add<FailAfterSolve, rc::pipeline::clear::ClearAccumulatedForce>({});
    failing.compile();

    struct Case {
        const char* name;
        const Graph& graph;
        void (*poison)(InstanceState&);
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"infinite velocity", graph, [](InstanceState& s) { s.components.get_mut<DofKinematics>().vel[0] = kInf; },
         "world 3: non-finite dof_vel[0] after step"},
        // Finite, but its gyroscopic force ω × Īω overflows; the box's DOFs
        // are solved together, so its first one turns non-finite first.
        {"huge velocity", graph,
         [](InstanceState& s) {
             auto& vel = s.components.get_mut<DofKinematics>().vel;
             vel[4] = vel[5] = 3e38f;
         },
         "world 3: non-finite dof_vel[1] after step"},
        {"NaN external force", graph,
         [](InstanceState& s) {
             tarquen_math::spatial::spatial_vec::ForceVector force;
             force.linear = Eigen::Vector3f(std::nanf(""), 0.0f, 0.0f);
             force.angular = Eigen::Vector3f::Zero();
             s.components.get_mut<DynamicsData>().add_external_force(3, force);
         },
         "world 3: non-finite dof_vel[1] after step"},
        {"failing stage", failing, [](InstanceState&) {}, "world 3: stage failed"},
        {"mass matrix that does not factorise", graph, make_hinge_mass_negative,
         "world 3: constraint factorisation failed: NotPositiveDefinite { row: 0, col: 0 }"},
    };
    for (const Case& c : cases) {
        InstanceState state = start_state(model, 0.3f);
        c.poison(state);
        const Integrated before = integrated(state);
        EXPECT_EQ(step_error(c.graph, model, state, 3), c.expected) << c.name;
        EXPECT_TRUE(integrated(state) == before) << c.name;
    }
}

TEST(StepWorld, AWorldSetRightAfterAFailedStepStepsOn) {
    // The warm-start impulses of the failed step are not kept either.
    const rc::model::Model model = pendulum_and_box();
    const Graph graph = default_graph();
    InstanceState state = start_state(model, 0.3f);
    InstanceState reference = start_state(model, 0.3f);
    state.components.get_mut<DofKinematics>().vel[5] = kInf;
    ASSERT_NE(step_error(graph, model, state, 0), "<no error>");
    state.components.get_mut<DofKinematics>().vel[5] = 0.0f;
    for (int n = 0; n < 10; ++n) {
        ASSERT_EQ(step_error(graph, model, state, 0), "<no error>");
        ASSERT_EQ(step_error(graph, model, reference, 0), "<no error>");
    }
    EXPECT_EQ(state.components.get<DofKinematics>(), reference.components.get<DofKinematics>());
}

TEST(StepBatch, OnePoisonedWorldFailsAloneAndEveryOtherWorldSteps) {
    try {
        vorrik_utils::thread_pool::init({.num_threads = 16, .core_ids = std::nullopt});
    } catch (const vorrik_utils::thread_pool::ThreadPoolInitError&) {
        // Built earlier in this process; the worlds' results do not depend on the thread count.
    }
    const rc::model::Model model = pendulum_and_box();
    const Graph graph = default_graph();
    constexpr std::size_t kWorlds = 64;
    // A failed factorisation is the step failure of that world, not a broken
    // invariant of the simulator: the batch reports it as it reports a world
    // turned non-finite, and the healthy worlds step on.
    const struct {
        std::size_t poisoned;
        void (*poison)(InstanceState&);
        const char* message;
    } cases[] = {
        {37, [](InstanceState& s) { s.components.get_mut<DofKinematics>().vel[0] = kInf; },
         "worlds [37] failed to step; first error: world 37: non-finite dof_vel[0] after step"},
        {11, make_hinge_mass_negative,
         "worlds [11] failed to step; first error: world 11: constraint factorisation failed: NotPositiveDefinite { "
         "row: 0, col: 0 }"},
    };
    for (const auto& c : cases) {
        std::vector<InstanceState> worlds;
        for (std::size_t w = 0; w < kWorlds; ++w) worlds.push_back(start_state(model, 0.01f * float(w)));
        c.poison(worlds[c.poisoned]);
        std::vector<InstanceState> expected = worlds;
        const Integrated poisoned = integrated(worlds[c.poisoned]);

        try {
            rc::step::step_batch(graph, model, worlds, 1);
            FAIL() << "no error";
        } catch (const vorrik_utils::Panic& e) {
            FAIL() << "a panic: " << e.what();
        } catch (const rc::step::BatchStepError& e) {
            EXPECT_EQ(e.failed_worlds(), std::vector<std::uint64_t>{c.poisoned});
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(integrated(worlds[c.poisoned]) == poisoned);
        // The batch takes its back end from the environment; the reference steps with the same one.
        const im::SolverBackend backend = im::solver_backend_from_env();
        rc::data::PipelineData pipeline;
        for (std::size_t w = 0; w < kWorlds; ++w) {
            if (w == c.poisoned) continue;
            rc::step::step_world(graph, model, expected[w], pipeline, w, backend);
            EXPECT_EQ(worlds[w].components.get<DofKinematics>(), expected[w].components.get<DofKinematics>()) << w;
        }
    }
}

/// The back end each world's step was given.
struct SeenBackend {
    std::optional<im::SolverBackend> backend;
};

struct RecordBackend {
    void run(rc::graph::StepContext ctx) const {
        if (!ctx.state.components.contains<SeenBackend>()) ctx.state.components.insert(SeenBackend{});
        ctx.state.components.get_mut<SeenBackend>().backend = ctx.solver_backend;
    }
};

TEST(StepBatch, TheSolverBackEndIsReadOnceByTheCallerForTheWholeBatch) {
    const rc::model::Model model = pendulum_and_box();
    Graph graph = default_graph();
    graph.add<RecordBackend>({});
    graph.compile();
    std::vector<InstanceState> worlds(32, start_state(model, 0.2f));
    ::setenv("RARARERUD_SOLVER_BACKEND", "dense", 1);
    rc::step::step_batch(graph, model, worlds, 1);
    ::unsetenv("RARARERUD_SOLVER_BACKEND");
    for (const InstanceState& world : worlds) {
        EXPECT_EQ(world.components.get<SeenBackend>().backend, im::SolverBackend::Dense);
    }
}

/// Makes the step of a world that holds it fail at its `fail_at`-th run.
struct FailAtRun {
    int runs = 0;
    int fail_at = 0;
};

struct FailingStage {
    void run(rc::graph::StepContext ctx) const {
        if (!ctx.state.components.contains<FailAtRun>()) return;
        FailAtRun& fail = ctx.state.components.get_mut<FailAtRun>();
        if (++fail.runs == fail.fail_at) throw vorrik_utils::Error("failed on purpose");
    }
};

TEST(StepBatch, SeveralStepsPerCallMatchStepsAloneAndAWorldThatFailsStopsAtItsFailedStep) {
    const rc::model::Model model = pendulum_and_box();
    Graph graph = default_graph();
    graph.add<FailingStage>({});
    graph.compile();
    constexpr std::size_t kWorlds = 9;
    constexpr std::uint32_t kSteps = 6;
    constexpr std::size_t kFailing = 5;
    constexpr int kFailAt = 3;
    std::vector<rc::sim::World> worlds;
    for (std::size_t w = 0; w < kWorlds; ++w) {
        worlds.emplace_back(model, graph).state = start_state(model, 0.05f * float(w));
    }
    worlds[kFailing].state.components.insert(FailAtRun{.fail_at = kFailAt});
    // Each world alone, as many steps as it should have made: the failing
    // one only the steps before its failure.
    std::vector<rc::sim::World> alone = worlds;
    for (std::size_t w = 0; w < kWorlds; ++w) {
        const std::uint32_t made = w == kFailing ? kFailAt - 1 : kSteps;
        for (std::uint32_t n = 0; n < made; ++n) alone[w].step();
    }
    // Per world, the first DOF position seen after each step, written only by
    // the worker that steps that world.
    std::vector<std::vector<float>> seen(kWorlds);

    for (const std::size_t grain : {std::size_t{1}, std::size_t{4}}) {
        std::vector<rc::sim::World> batch = worlds;
        for (auto& list : seen) list.clear();
        try {
            rc::sim::step_batch_n(batch, grain, kSteps, [&](std::size_t w) {
                seen[w].push_back(batch[w].state.components.get<DofKinematics>().pos[0]);
            });
            FAIL() << "no error";
        } catch (const rc::step::BatchStepError& e) {
            EXPECT_EQ(e.failed_worlds(), std::vector<std::uint64_t>{kFailing});
            EXPECT_STREQ(e.what(), "worlds [5] failed to step; first error: world 5: failed on purpose");
        }
        for (std::size_t w = 0; w < kWorlds; ++w) {
            EXPECT_EQ(batch[w].state.components.get<DofKinematics>(), alone[w].state.components.get<DofKinematics>())
                << "grain " << grain << ", world " << w;
            EXPECT_EQ(seen[w].size(), w == kFailing ? std::size_t{kFailAt - 1} : std::size_t{kSteps}) << w;
        }
        // The callback runs after each step, not after the world's last one.
        rc::sim::World replay = worlds[0];
        for (const float pos : seen[0]) {
            replay.step();
            EXPECT_EQ(pos, replay.state.components.get<DofKinematics>().pos[0]);
        }
    }
}

TEST(StepBatch, NoStepsPerCallLeaveEveryWorldAsItWas) {
    const rc::model::Model model = pendulum_and_box();
    std::vector<rc::sim::World> worlds(3, rc::sim::World(model));
    for (std::size_t w = 0; w < worlds.size(); ++w) worlds[w].state = start_state(model, 0.1f * float(w));
    const std::vector<rc::sim::World> before = worlds;
    int calls = 0;
    rc::sim::step_batch_n(worlds, 1, 0, [&](std::size_t) { ++calls; });
    EXPECT_EQ(calls, 0);
    for (std::size_t w = 0; w < worlds.size(); ++w) {
        EXPECT_EQ(worlds[w].state.components.get<DofKinematics>(), before[w].state.components.get<DofKinematics>());
    }
}

}  // namespace
}  // namespace step_test
