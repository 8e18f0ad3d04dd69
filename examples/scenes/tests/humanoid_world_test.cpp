// The humanoid compiled from a scene-descriptor world with no contact
// settings: it falls onto the ground and comes to rest on it.

#include "example_scenes/humanoid_world.hpp"

#include "rararerud_collision/low/data.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/model/link.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/sim/world.hpp"
#include "rararerud_hl/data.hpp"
#include "rararerud_hl/pipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Builds the scene, steps it, then judges rest in two independent ways: by the joint velocities
// left over and by whether the ground carries the whole weight. One scratch object serves every
// step, so the contact forces summed at the end come from the final step.
TEST(HumanoidWorldTest, CompilesToTheTwentySevenDofTreeAndComesToRestOnTheGround) {
    const auto model = example_scenes::compile_with_contacts(example_scenes::humanoid_world());
    // Pelvis 6, torso 3, each arm 3 + 1, each leg 3 + 1 + 1: 6 + 3 + 8 + 10 = 27.
    EXPECT_EQ(model.components().get<rararerud_core::model::scene::LowPhyScene>().num_dof_vel, 27u);

    rararerud_core::sim::World sim(model, model.components().get<rararerud_hl::pipeline::Pipelines>().step);
    sim.state = rararerud_hl::data::make_data(model);
    auto scratch = rararerud_core::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
    // At 2 ms a step this covers 4 s.
    for (int i = 0; i < 2000; ++i) sim.step(*scratch);

    float fastest = 0.0f;
    for (const float v : sim.state.components.get<rararerud_core::data::kinematics::DofKinematics>().vel) {
        fastest = std::max(fastest, std::abs(v));
    }
    // One bound serves both m/s and rad/s entries.
    EXPECT_LT(fastest, 0.05f);
    double mass = 0.0;
    for (const auto& inertia : model.components().get<rararerud_core::model::link::LinkInertias>().inertias) {
        mass += inertia.mass;
    }
    double normal = 0.0;
    for (const auto& f : scratch->entries.get<rararerud_collision::low::data::ContactPipelineData>().forces.forces) {
        normal += f.z();
    }
    // The authored masses sum to 56 kg, about 549 N, so 2% allows roughly 11 N.
    EXPECT_NEAR(normal / (mass * 9.81), 1.0, 0.02);
}

}  // namespace
