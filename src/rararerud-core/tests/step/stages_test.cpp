// The constraint stages inside the default graph: plug-in offsets, reports,
// the solver back-end switch and scattering island results back to the world.

#include "step_fixture.hpp"

#include "test_support/panic.hpp"

#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/pipeline/constraints/solve.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace step_test;
namespace cs = rc::pipeline::constraints;
namespace im = rc::algorithm::impulse_method;

/// Pendulums of the given lengths side by side, each its own articulation.
LowPhySceneBuilder pendulums(const std::vector<float>& lengths) {
    LowPhySceneBuilder builder(2);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // Parent 0 is the world, so the pendulums share no joint. Their pivots stand 2 apart along
        // x: pendulum 2 hangs from x = 4.
        add_pendulum(builder, 1.0f, lengths[i], 0, Eigen::Vector3f(2.0f * float(i), 0.0f, 0.0f));
    }
    return builder;
}

TEST(DefaultPipelineTest, StagesRunInStepOrderWithTheirDependencies) {
    const rc::sim::StepGraph& graph = rc::sim::default_step_graph();
    std::vector<std::string> order;
    for (const auto& [id, depth] : graph.order()) order.push_back(graph.nodes().get(id)->name);
    // The whole sequence is compared, so adding, renaming or moving a default stage fails here
    // even if its dependencies still hold.
    EXPECT_EQ(order,
              (std::vector<std::string>{"ForwardKinematic", "ComputeDofWorldAxes", "ComputeInertiaMatrixBiasForce",
                                        "BuildExplicitForce", "UnionStage", "BuildImplicitDampingForce",
                                        "BuildConstraints", "SolveConstraints", "ClearAccumulatedForce"}));

    // Collects the direct dependencies of the named stage. A set makes the order in which they
    // were declared irrelevant, and a name that is not in the graph gives an empty set, which
    // matches none of the expectations below.
    const auto deps_of = [&](const std::string& name) {
        std::set<std::string> names;
        for (const auto& [id, depth] : graph.order()) {
            const auto* node = graph.nodes().get(id);
            if (node->name != name) continue;
            for (auto dep : node->deps) names.insert(graph.nodes().get(dep)->name);
        }
        return names;
    };
    EXPECT_EQ(deps_of("BuildConstraints"),
              (std::set<std::string>{"ComputeDofWorldAxes", "ComputeInertiaMatrixBiasForce", "BuildExplicitForce",
                                     "BuildImplicitDampingForce", "UnionStage"}));
    EXPECT_EQ(deps_of("SolveConstraints"),
              (std::set<std::string>{"BuildConstraints", "ComputeInertiaMatrixBiasForce", "BuildExplicitForce"}));
    EXPECT_EQ(deps_of("BuildImplicitDampingForce"), (std::set<std::string>{"ComputeDofWorldAxes", "UnionStage"}));
    EXPECT_EQ(deps_of("ClearAccumulatedForce"), (std::set<std::string>{"SolveConstraints"}));
}

TEST(SolveConstraintsTest, IslandResultsReturnToTheirOwnDofs) {
    // Uniting links 3 and 1 makes articulation 2 the island root, so islands
    // come as {1} then {0, 2}; without rows each pendulum still swings alone.
    const std::vector<float> lengths{0.5f, 1.0f, 1.5f};
    // Lengths and start angles all differ, so a result written to another pendulum's DOF shows up
    // as a wrong value.
    const std::vector<float> start{0.3f, -0.2f, 0.1f};
    Plugins plugins;
    // Links count from 1 and articulations from 0, so the pair {3, 1} joins articulations 2 and 0
    // and leaves 1 alone.
    plugins.constraints.add(UniteLinks({{3, 1}}));
    World coupled(make_model(pendulums(lengths), step_options(), 0, std::move(plugins)));
    coupled.dofs().pos = start;
    for (int n = 0; n < 100; ++n) coupled.step();
    const auto& hierarchy = coupled.pipeline.entries.get<cs::island::ConstraintIslandHierarchy>();
    ASSERT_EQ(hierarchy.islands.size(), 2u);
    // This order is what gives the test its point. Going through the islands visits the DOFs as 1,
    // 0, 2, so copying results back in island order without a mapping would swap pendulums 0 and
    // 1.
    ASSERT_EQ(hierarchy.articulations[0].articulation, 1u);

    for (std::size_t i = 0; i < lengths.size(); ++i) {
        // The reference hangs from the origin instead of x = 2i, which does not change its swing.
        // It takes the same number of steps from the same angle as its counterpart.
        World alone(make_model(pendulums({lengths[i]}), step_options()));
        alone.dofs().pos = {start[i]};
        for (int n = 0; n < 100; ++n) alone.step();
        EXPECT_FLOAT_EQ(coupled.dofs().pos[i], alone.dofs().pos[0]) << "pendulum " << i;
        EXPECT_FLOAT_EQ(coupled.dofs().vel[i], alone.dofs().vel[0]) << "pendulum " << i;
        EXPECT_FLOAT_EQ(coupled.dofs().acc[i], alone.dofs().acc[0]) << "pendulum " << i;
    }
}

TEST(SolveConstraintsTest, AppliedForcesActForOneStepOnly) {
    World world(make_model(pendulums({1.0f}), step_options()));
    auto& dynamics = world.state.components.get_mut<rc::data::dynamics::DynamicsData>();
    // The pendulum starts at angle 0, hanging straight down, so gravity has no torque about the
    // hinge and the applied force alone sets the result.
    dynamics.applied_forces[0] = 50.0f;
    world.step();
    // One step of τ = 50 on I = 1 from rest: v = 0.5, q = 0.005.
    EXPECT_NEAR(world.dofs().vel[0], 0.5f, 1e-5f);
    // The position moves with the new velocity: 0.5 · 0.01 = 0.005. Using the old velocity would
    // leave it at 0.
    EXPECT_NEAR(world.dofs().pos[0], 0.005f, 1e-7f);
    // ClearAccumulatedForce runs after the solve and resets the force, so a caller who wants a
    // lasting push must set it again before each step.
    EXPECT_EQ(world.state.components.get<rc::data::dynamics::DynamicsData>().applied_forces[0], 0.0f);
}

TEST(ConstraintReportsTest, ExistOnlyWhileTheSwitchIsOn) {
    Plugins plugins;
    plugins.constraints.add(UniteLinks({{2, 1}}));
    World world(make_model(pendulums({1.0f, 1.0f, 1.0f}), step_options(), 1, std::move(plugins)));
    world.step();
    // The pointer is read only before the switch goes off below, because the step after that
    // removes the component it points to.
    const auto* report = world.state.components.find<cs::SolveConstraintsReport>();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(world.state.components.contains<cs::BuildConstraintReport>());
    ASSERT_EQ(report->islands.size(), 2u);
    EXPECT_EQ(report->num_islands, 2u);
    using Links = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    // Link ranges are half-open: {1, 2} is link 1 and {2, 3} is link 2. The united articulations
    // keep one range each, and link 3 forms the second island.
    EXPECT_EQ(report->islands[0].links, (Links{{1, 2}, {2, 3}}));
    EXPECT_EQ(report->islands[0].num_articulation, 2u);
    EXPECT_EQ(report->islands[0].num_dof, 2u);
    EXPECT_EQ(report->islands[1].links, (Links{{3, 4}}));
    // UniteLinks only merges islands and adds no rows, so the report exists but is empty.
    EXPECT_TRUE(world.state.components.get<cs::BuildConstraintReport>().unilateral_rows.empty());

    // The switch is read from the model on every step. Turning it off must remove the earlier
    // reports, or a reader would take old values for those of the current step.
    world.model.components_mut().get_mut<cs::ConstraintsReportModel>().flag = 0;
    world.step();
    EXPECT_FALSE(world.state.components.contains<cs::SolveConstraintsReport>());
    EXPECT_FALSE(world.state.components.contains<cs::BuildConstraintReport>());

    world.model.components_mut().get_mut<cs::ConstraintsReportModel>().flag = 1;
    world.step();
    EXPECT_TRUE(world.state.components.contains<cs::SolveConstraintsReport>());
    EXPECT_TRUE(world.state.components.contains<cs::BuildConstraintReport>());
}

TEST(ConstraintPluginDataTest, OffsetsCoverEveryPluginAndStayZeroWhenDisabled) {
    Plugins plugins;
    plugins.constraints.add(UniteLinks({}));
    plugins.constraints.add(UniteLinks({}));
    auto options = step_options();
    options.disable_constraints = true;
    World world(make_model(pendulums({1.0f}), options, 0, std::move(plugins)));
    world.step();
    const auto& offsets = world.pipeline.entries.get<cs::ConstraintPluginData>();
    // There is one offset more than there are plug-ins, so two plug-ins give three entries. The
    // size stays the same with constraints disabled, so indexing by plug-in remains in range.
    EXPECT_EQ(offsets.unilateral_offsets, (std::vector<std::uint64_t>{0, 0, 0}));
    EXPECT_EQ(offsets.equality_offsets, (std::vector<std::uint64_t>{0, 0, 0}));
    // The system still holds the island's DOFs and mass block.
    EXPECT_EQ(world.system_data().system.partitions.size(), 1u);
    EXPECT_EQ(world.system_data().system.mass_matrix.size(), 1u);
}

TEST(ConstraintPluginDataTest, ScratchTakenForAnotherModelIsResizedToItsPlugins) {
    const auto model_with = [](int count) {
        Plugins plugins;
        for (int i = 0; i < count; ++i) plugins.constraints.add(UniteLinks({}));
        return make_model(pendulums({1.0f}), step_options(), 0, std::move(plugins));
    };
    World two(model_with(2));
    World three(model_with(3));
    auto& pools = vorrik_utils::mem::mem_pool();
    {
        // The inner scope ends this scratch before the next take, so the pools can hand out the
        // same one again, still sized for two plug-ins.
        auto scratch = rc::data::PipelineData::take(pools, two.model);
        two.world.step(*scratch);
        EXPECT_EQ(scratch->entries.get<cs::ConstraintPluginData>().unilateral_offsets.size(), 3u);
    }
    auto scratch = rc::data::PipelineData::take(pools, three.model);
    const auto& offsets = scratch->entries.get<cs::ConstraintPluginData>();
    // Checked before any step with this scratch, so the resizing to 3 + 1 zeroed entries must
    // already happen in take.
    EXPECT_EQ(offsets.unilateral_offsets, (std::vector<std::uint64_t>{0, 0, 0, 0}));
    EXPECT_EQ(offsets.equality_offsets, (std::vector<std::uint64_t>{0, 0, 0, 0}));
    three.world.step(*scratch);
}

TEST(ConstraintPluginDataTest, PreparingForAModelWithoutConstraintPluginsIsAnInvariant) {
    const rc::model::Model model;
    cs::ConstraintPluginData offsets;
    // Only the start of the message is compared, since the rest spells out the template arguments
    // of the plug-in set.
    EXPECT_THAT(test_support::panic_message([&] { offsets.prepare_for_model(model); }),
                testing::StartsWith("Data not found: \"rararerud_core::pipeline::plugin_set::GenericPluginSet<"));
}

/// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The value is copied at once because the setenv below may invalidate the pointer from
        // getenv. A null pointer means the variable was unset, and old_ then stays empty.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // Restoring in the destructor also covers a scope left early, by an exception or a failed
    // ASSERT, so later tests see the environment they expect.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // The name is not copied, so it must outlive this object; the tests pass string literals.
    const char* name_;
    // Empty means unset, which is kept apart from a variable set to an empty string.
    std::optional<std::string> old_;
};

TEST(SolveParamsTest, BackendFollowsTheEnvironmentExactly) {
    // Only the exact lower-case words select a back end. A capital letter, a trailing space, an
    // empty value or no value at all falls back to Automatic.
    const std::vector<std::pair<std::optional<std::string>, im::SolverBackend>> cases{
        {"sparse", im::SolverBackend::Sparse},    {"dense", im::SolverBackend::Dense},
        {"Sparse", im::SolverBackend::Automatic}, {"dense ", im::SolverBackend::Automatic},
        {"", im::SolverBackend::Automatic},       {std::nullopt, im::SolverBackend::Automatic},
    };
    auto options = step_options(0.02f);
    options.max_iterations = 7;
    options.relaxation = 1.5f;
    options.solver_tolerance = 1e-5f;
    options.solver_type = 2;
    for (const auto& [value, backend] : cases) {
        // Must come before solve_params, which reads the variable when called. It is undone at the
        // end of each pass, so no case sees the value of the one before.
        ScopedEnv env("RARARERUD_SOLVER_BACKEND", value);
        const im::IslandSolveParams params = cs::solve_params(options);
        EXPECT_EQ(params.backend, backend) << value.value_or("<unset>");
        EXPECT_EQ(params.options.max_iterations, 7u);
        EXPECT_EQ(params.options.relaxation, 1.5f);
        EXPECT_EQ(params.options.tolerance, 1e-5f);
        EXPECT_EQ(params.options.solver_type, rc::solver::SolverType::PSOR);
        EXPECT_EQ(params.dt, 0.02f);
    }
}

TEST(SolveParamsTest, ForcedBackendsStepTheSameWorld) {
    // Without rows both back ends give the free motion.
    std::vector<float> velocities;
    for (const char* backend : {"sparse", "dense"}) {
        // Lives for the whole pass, so the variable is set while the world is built and during all
        // 20 steps.
        ScopedEnv env("RARARERUD_SOLVER_BACKEND", std::string(backend));
        World world(make_model(pendulums({1.0f}), step_options()));
        world.dofs().pos[0] = 0.4f;
        for (int n = 0; n < 20; ++n) world.step();
        velocities.push_back(world.dofs().vel[0]);
    }
    // A tolerance rather than equality, because the two back ends may round differently.
    EXPECT_NEAR(velocities[0], velocities[1], 1e-6f);
    // Rules out a trivial match: two worlds that never moved would also agree. Starting at 0.4,
    // gravity must have set the pendulum swinging.
    EXPECT_NE(velocities[0], 0.0f);
}

}  // namespace
