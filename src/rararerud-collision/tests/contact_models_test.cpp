// Bodies rest whatever contact force model holds them: a box keeps all its
// contacts, a stack stands, a block sticks on an incline, a dropped ball
// settles without chatter; with and without a contact margin. The hard cases
// use the default-constructed material (friction aside).

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace contact_test {
namespace {

/// The default material with friction: a hard contact with its own position correction.
PhysMaterial default_material(float mu) {
    PhysMaterial m;
    m.friction = {mu, 0.0f, 0.0f};
    m.condim = 3;
    return m;
}

/// The scene file's default contact model.
PhysMaterial impedance_material(float mu) {
    PhysMaterial m = default_material(mu);
    m.contact_model = ConstraintForceModel{
        ConstraintForceModel::Impedance{{{2500.0f, 100.0f}, {0.9f, 0.95f, 0.001f, 0.5f, 2.0f}}}};
    m.force_mix = 1.0f;
    return m;
}

struct ModelCase {
    std::string name;
    PhysMaterial material;
    float margin;
    Solver solver;
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

/// How far a box of a ten-box stack may move in ten seconds, whatever the
/// contact model, margin and solver: a symmetric stack under symmetric
/// forces stays put, and a `Hard` contact does not push boxes placed touching
/// out to its band's middle (which threw the stack up and left it turned and
/// creeping under PGS).
constexpr float kStackDrift = 1e-5f;

std::vector<ModelCase> model_cases() {
    struct Model {
        std::string name;
        PhysMaterial material;
    };
    const std::vector<Model> models = {{"hard", default_material(0.8f)},
                                       {"spring", contact_material(0.8f)},
                                       {"impedance", impedance_material(0.8f)}};
    std::vector<ModelCase> out;
    for (const Solver& s : all_solvers()) {
        for (const Model& m : models) {
            out.push_back({m.name + "_" + s.name, m.material, kMargin, s});
            out.push_back({m.name + "_no_margin_" + s.name, m.material, 0.0f, s});
        }
    }
    return out;
}

std::string case_name(const ::testing::TestParamInfo<ModelCase>& info) { return info.param.name; }

class RestingUnderModel : public ::testing::TestWithParam<ModelCase> {};

/// A world of `bodies` and a ground plane of `c`'s material, stepped every `dt` seconds.
scene::tsd::World model_world(std::vector<scene::tsd::multibody::Body> bodies, const ModelCase& c, float dt = 0.002f) {
    scene::tsd::World w = contact_world(std::move(bodies), c.solver, dt);
    w.simulate_option.override_contact_margin = c.margin;
    w.hierarchy.geoms.push_back(with_material(plane_geom(), c.material));
    return w;
}

TEST_P(RestingUnderModel, BoxKeepsAllFourContactsEveryStep) {
    const ModelCase& c = GetParam();
    const float m = 2.0f;
    const Eigen::Vector3f half(0.2f, 0.15f, 0.1f);
    CompiledWorld world(
        scene::compile_world(model_world({free_box("box", m, half, {0.3f, -0.2f, half.z()}, with_material(box_geom(half), c.material))}, c),
                             contact_plugins()),
        c.solver.backend);
    const std::uint64_t box = world.low_link("box");
    world.step(500);
    const Eigen::Vector3f settled = world.position(box);
    Eigen::Vector3f force_sum = Eigen::Vector3f::Zero();
    int short_steps = 0;
    const int steps = 2000;
    for (int i = 0; i < steps; ++i) {
        world.step();
        force_sum += total_force(world);
        if (contacts(world).active_contacts.size() != 4u) ++short_steps;
    }
    EXPECT_EQ(short_steps, 0);
    // Newton reports a row's force as its weight times its residual; for a
    // hard row the weight sits at its floor and the reported forces carry
    // percents of noise. Only the PGS family reports the solved impulses.
    const float weight = m * 9.81f;
    if (c.solver.type != 3) {
        EXPECT_NEAR(force_sum.z() / steps, weight, 0.005f * weight);
    }
    const Eigen::Vector3f drift = world.position(box) - settled;
    EXPECT_LT(drift.norm(), 1e-3f);
    EXPECT_GT(world.position(box).z(), half.z() - 1e-3f);
}

TEST_P(RestingUnderModel, TenBoxStackStandsTenSeconds) {
    const ModelCase& c = GetParam();
    const Eigen::Vector3f half(0.1f, 0.1f, 0.05f);
    const float dt = 0.004f;
    CompiledWorld world(scene::compile_world(model_world(ten_box_stack(half, c.material), c, dt), contact_plugins()),
                        c.solver.backend);
    std::vector<std::uint64_t> boxes;
    for (int i = 0; i < 10; ++i) boxes.push_back(world.low_link("box" + std::to_string(i)));
    // A soft contact model takes two seconds to settle ten boxes.
    world.step(static_cast<int>(2.0f / dt));
    std::vector<Eigen::Vector3f> start;
    for (std::uint64_t box : boxes) start.push_back(world.position(box));
    world.step(static_cast<int>(10.0f / dt));
    for (int i = 0; i < 10; ++i) {
        EXPECT_LT((world.position(boxes[i]) - start[i]).norm(), kStackDrift) << "box " << i;
    }
}

// A stack nudged sideways comes back to rest: between two boxes whose faces
// nearly coincide the narrow phase dropped corners half a millimetre deep,
// and each dropped corner let go of its share of the load, so a 0.1 mm/s
// nudge grew into rocking at centimetres a second.
TEST_P(RestingUnderModel, NudgedTenBoxStackKeepsItsCornersAndComesToRest) {
    const ModelCase& c = GetParam();
    const Eigen::Vector3f half(0.1f, 0.1f, 0.05f);
    const float dt = 0.004f;
    CompiledWorld world(scene::compile_world(model_world(ten_box_stack(half, c.material), c, dt), contact_plugins()),
                        c.solver.backend);
    const std::uint64_t top = world.low_link("box9");
    world.step(static_cast<int>(2.0f / dt));
    const float nudge = 1e-4f;
    world.set_velocity(top, {nudge, 0.0f, 0.0f});
    int short_steps = 0;
    float late_speed = 0.0f;
    const int steps = static_cast<int>(10.0f / dt);
    for (int i = 0; i < steps; ++i) {
        world.step();
        if (contacts(world).active_contacts.size() != 40u) ++short_steps;
        if (i >= steps / 2) late_speed = std::max(late_speed, world.velocity(top).norm());
    }
    EXPECT_EQ(short_steps, 0);
    EXPECT_LT(late_speed, 0.2f * nudge);
}

TEST_P(RestingUnderModel, BlockSticksOnAnInclineBelowTheFrictionAngle) {
    const ModelCase& c = GetParam();
    const Eigen::Vector3f half = Eigen::Vector3f::Constant(0.1f);
    auto w = model_world({free_box("block", 1.0f, half, {0.0f, 0.0f, 0.1f}, with_material(box_geom(half), c.material))}, c);
    // Gravity tilted against a level plane: tan θ = 0.9 μ.
    const float theta = std::atan(0.9f * 0.8f);
    w.simulate_option.gravity = std::array<float, 3>{9.81f * std::sin(theta), 0.0f, -9.81f * std::cos(theta)};
    CompiledWorld world(scene::compile_world(std::move(w), contact_plugins()), c.solver.backend);
    const std::uint64_t block = world.low_link("block");
    world.step(50);
    const Eigen::Vector3f start = world.position(block);
    world.step(1000);
    EXPECT_LT((world.position(block) - start).norm(), 1e-3f);
}

TEST_P(RestingUnderModel, DroppedBallSettlesWithoutChatter) {
    const ModelCase& c = GetParam();
    const float r = 0.1f;
    CompiledWorld world(
        scene::compile_world(model_world({free_ball("ball", 1.0f, r, {0.0f, 0.0f, 0.3f}, with_material(ball_geom(r), c.material))}, c),
                             contact_plugins()),
        c.solver.backend);
    const std::uint64_t ball = world.low_link("ball");
    world.step(1000);
    float worst_speed = 0.0f;
    int lost = 0;
    for (int i = 0; i < 500; ++i) {
        world.step();
        worst_speed = std::max(worst_speed, world.velocity(ball).norm());
        if (contacts(world).active_contacts.size() != 1u) ++lost;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_LT(worst_speed, 1e-3f);
    // Held inside the band: no deeper than a millimetre, no higher than the margin.
    EXPECT_GT(world.position(ball).z(), r - 1e-3f);
    EXPECT_LT(world.position(ball).z(), r + c.margin + 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Models, RestingUnderModel, ::testing::ValuesIn(model_cases()), case_name);

}  // namespace
}  // namespace contact_test
