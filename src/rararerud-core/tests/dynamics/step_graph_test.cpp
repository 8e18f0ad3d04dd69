#include "../support/model_fixture.hpp"

#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/graph/compute_graph.hpp"
#include "rararerud_core/pipeline/clear.hpp"
#include "rararerud_core/pipeline/explicit_force.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/pipeline/inertia_force.hpp"
#include "rararerud_core/pipeline/union.hpp"

#include <gtest/gtest.h>

namespace dynamics_test {
namespace {

using namespace test_support;

namespace p = rc::pipeline;

/// The dynamics stages in their default-graph dependencies, run as one graph.
TEST(DynamicsStages, RunAsAGraphAndLeaveAFreeBodyReadyForTheSolve) {
    using p::clear::ClearAccumulatedForce;
    using p::explicit_force::BuildExplicitForce;
    using p::forward::ComputeDofWorldAxes;
    using p::forward::ForwardKinematic;
    using p::implicit_damping_force::BuildImplicitDampingForce;
    using p::inertia_force::ComputeInertiaMatrixBiasForce;
    using p::union_::UnionStage;
    rc::graph::ComputeGraph<rc::graph::StepContext> graph;
    graph.add<ForwardKinematic>({});
    graph.add<ComputeDofWorldAxes, ForwardKinematic>({});
    graph.add<ComputeInertiaMatrixBiasForce, ForwardKinematic>({});
    graph.add<BuildExplicitForce, ComputeInertiaMatrixBiasForce, ComputeDofWorldAxes>({});
    graph.add<UnionStage, ComputeDofWorldAxes>({});
    graph.add<BuildImplicitDampingForce, ComputeDofWorldAxes, UnionStage>({});
    graph.add<ClearAccumulatedForce, BuildExplicitForce, BuildImplicitDampingForce>({});
    graph.compile();

    const float m = 1.5f;
    LowPhySceneBuilder b(2);
    const auto body_link = add_free_body(b, body(m, {0, 0, 0}, {0.1f, 0.1f, 0.1f}));
    World w(make_model(std::move(b)));
    w.dofs().pos = {0, 0, 2, 0, 0, 0, 1};
    auto& dynamics = w.state.components.get_mut<rc::data::dynamics::DynamicsData>();
    dynamics.add_external_force(body_link, {{0, 0, 0}, {0, 0, 1.0f}});
    dynamics.applied_forces[1] = 0.5f;
    graph.run(w.ctx());

    EXPECT_EQ(w.globals()[body_link].translation.z(), 2.0f);
    EXPECT_NEAR(w.state.components.get<p::inertia_force::InertiaMatrixBiasForce>().bias_force[2], 9.81f * m - 1.0f,
                1e-5f);
    EXPECT_EQ(w.pipeline.entries.get<p::explicit_force::ExplicitForceData>().forces[1], 0.5f);
    EXPECT_EQ(w.pipeline.entries.get<p::constraints::island::ConstraintIslandHierarchy>().islands.size(), 1u);
    EXPECT_EQ(w.state.components.get<p::forward::DofWorldAxes>().axes.size(), 36u);
    EXPECT_FALSE(dynamics.has_external_force);
    EXPECT_EQ(dynamics.applied_forces[1], 0.0f);
}

}  // namespace
}  // namespace dynamics_test
