#include "../support/model_fixture.hpp"

#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/pipeline/explicit_force.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/pipeline/inertia_force.hpp"

#include <gtest/gtest.h>

namespace dynamics_test {
namespace {

using namespace test_support;

namespace p = rc::pipeline;

/// One step through the default stage graph: every stage sees what the
/// stages it depends on wrote, and the accumulated forces are cleared only
/// after they reached the solve.
TEST(DynamicsStages, RunInTheDefaultGraphAndLeaveAFreeBodyStepped) {
    const float m = 1.5f;
    const float dt = 0.01f;
    LowPhySceneBuilder b(2);
    const auto body_link = add_free_body(b, body(m, {0, 0, 0}, {0.1f, 0.1f, 0.1f}));
    World w(make_model(std::move(b), base_options(dt)));
    w.dofs().pos = {0, 0, 2, 0, 0, 0, 1};
    auto& dynamics = w.state.components.get_mut<rc::data::dynamics::DynamicsData>();
    dynamics.add_external_force(body_link, {{0, 0, 0}, {0, 0, 1.0f}});
    dynamics.applied_forces[1] = 0.5f;
    w.step();

    // Kinematics ran on the positions the step started from.
    EXPECT_EQ(w.globals()[body_link].translation.z(), 2.0f);
    EXPECT_NEAR(w.state.components.get<p::inertia_force::InertiaMatrixBiasForce>().bias_force[2], 9.81f * m - 1.0f,
                1e-5f);
    EXPECT_EQ(w.pipeline.entries.get<p::explicit_force::ExplicitForceData>().forces[1], 0.5f);
    EXPECT_EQ(w.pipeline.entries.get<p::constraints::island::ConstraintIslandHierarchy>().islands.size(), 1u);
    EXPECT_EQ(w.state.components.get<p::forward::DofWorldAxes>().axes.size(), 36u);
    // The solve integrated both forces before they were cleared.
    const auto& vel = w.dofs().vel;
    EXPECT_NEAR(vel[1], dt * 0.5f / m, 1e-6f);
    EXPECT_NEAR(vel[2], dt * (1.0f / m - 9.81f), 1e-6f);
    EXPECT_FALSE(dynamics.has_external_force);
    EXPECT_EQ(dynamics.applied_forces[1], 0.0f);
}

}  // namespace
}  // namespace dynamics_test
