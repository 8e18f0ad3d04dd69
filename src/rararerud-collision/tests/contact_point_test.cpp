// Contacts act where the bodies touch: a sphere rolling through a margin keeps
// its energy and slide-to-roll ends at 5/7 of the start speed; a standing
// cylinder rests on its rim; the options' force override reaches every contact.

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace contact_test {
namespace {

constexpr float kRadius = 0.1f;
constexpr float kMass = 1.0f;

/// The default (hard) material with sliding friction only.
PhysMaterial hard_material(float mu) {
    PhysMaterial m;
    m.friction = {mu, 0.0f, 0.0f};
    m.condim = 3;
    return m;
}

/// A ball of `material` at height `z` over a plane of it, stepped by `solver`
/// through the margin `kMargin`.
scene::tsd::World ball_on_plane(const PhysMaterial& material, const Solver& solver, float z) {
    auto out = contact_world({free_ball("ball", kMass, kRadius, {0.0f, 0.0f, z}, with_material(ball_geom(kRadius), material))}, solver);
    out.hierarchy.geoms.push_back(with_material(plane_geom(), material));
    out.simulate_option.override_contact_margin = kMargin;
    return out;
}

/// Angular speed of free body `body` (its ball joint's velocity).
float angular_speed(CompiledWorld& world, std::uint64_t body) {
    const auto& joints = world.model.components().get<rc::model::scene::LowPhyScene>().joints.joints;
    const std::uint64_t i = joints.at(body - 1).dof_vel_index;
    const auto& v = world.dofs().vel;
    return Eigen::Vector3f(v[i], v[i + 1], v[i + 2]).norm();
}

float kinetic_energy(CompiledWorld& world, std::uint64_t body) {
    const float w = angular_speed(world, body);
    return 0.5f * kMass * world.velocity(body).squaredNorm() + 0.5f * 0.4f * kMass * kRadius * kRadius * w * w;
}

struct MaterialCase {
    std::string name;
    PhysMaterial material;
    Solver solver;
};

void PrintTo(const MaterialCase& c, std::ostream* os) { *os << c.name; }

std::vector<MaterialCase> material_cases() {
    std::vector<MaterialCase> out;
    for (const Solver& s : all_solvers()) {
        out.push_back({"hard_" + s.name, hard_material(0.8f), s});
        out.push_back({"spring_" + s.name, contact_material(0.8f), s});
    }
    return out;
}

class ContactPoint : public ::testing::TestWithParam<MaterialCase> {};

TEST_P(ContactPoint, RollingSphereKeepsItsEnergy) {
    CompiledWorld world(
        scene::compile_world(ball_on_plane(GetParam().material, GetParam().solver, kRadius + kMargin / 2.0f), contact_plugins()),
        GetParam().solver.backend);
    const std::uint64_t ball = world.low_link("ball");
    const float v0 = 1.0f;
    world.set_velocity(ball, {v0, 0.0f, 0.0f}, {0.0f, v0 / kRadius, 0.0f});
    world.step(100);
    const float start = kinetic_energy(world, ball);
    world.step(2400);
    EXPECT_NEAR(kinetic_energy(world, ball), start, 1e-3f * start);
}

TEST_P(ContactPoint, SlideToRollEndsAtFiveSevenths) {
    CompiledWorld world(
        scene::compile_world(ball_on_plane(GetParam().material, GetParam().solver, kRadius + kMargin / 2.0f), contact_plugins()),
        GetParam().solver.backend);
    const std::uint64_t ball = world.low_link("ball");
    world.step(100);
    const float v0 = 2.0f;
    world.set_velocity(ball, {v0, 0.0f, 0.0f});
    world.step(500);
    const float v = world.velocity(ball).x();
    EXPECT_NEAR(v, 5.0f / 7.0f * v0, 0.005f * 5.0f / 7.0f * v0);
    EXPECT_NEAR(angular_speed(world, ball) * kRadius, v, 0.005f * v);
}

INSTANTIATE_TEST_SUITE_P(Models, ContactPoint, ::testing::ValuesIn(material_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ContactForceOverride, HardOverrideReplacesASpring) {
    // The soft spring (2000 N/m) sinks the ball 4.9 mm past the 2 mm margin;
    // the hard override holds it inside the band.
    PhysMaterial soft = contact_material(0.5f);
    soft.contact_model = ConstraintForceModel{ConstraintForceModel::ForceSpring{{2000.0f, 200.0f}}};
    for (const bool overridden : {false, true}) {
        auto scene = ball_on_plane(soft, all_solvers()[0], kRadius);
        if (overridden) {
            scene.simulate_option.override_contact_force = tarquen_scene_descriptor::physics::ForceOverride{
                tarquen_scene_descriptor::physics::ForceOverride::Hard{0.0f, 0.2f}};
        }
        CompiledWorld world(scene::compile_world(std::move(scene), contact_plugins()), SolverBackend::Dense);
        world.step(1000);
        const float sink = kRadius - world.position(world.low_link("ball")).z();
        if (overridden) {
            EXPECT_LT(std::abs(sink), kMargin) << "hard override";
        } else {
            EXPECT_NEAR(sink, 9.81f / 2000.0f - kMargin, 2e-4f) << "own spring";
        }
    }
}

/// A cylinder standing on a plane, tilted by `degrees` about x at the start.
class StandingCylinder : public ::testing::TestWithParam<float> {};

TEST_P(StandingCylinder, RestsOnItsRimWithoutRocking) {
    const PhysMaterial material = hard_material(0.8f);
    const float hh = 0.2f, r = 0.1f;
    const float tilt = GetParam() * 3.14159265f / 180.0f;
    // A z-up cylinder, tilted about x; it stands on its rim.
    auto cylinder = free_box("cylinder", 1.0f, Eigen::Vector3f(r, r, hh), {0.0f, 0.0f, hh * std::cos(tilt) + r * std::sin(tilt)},
                             with_material(scene::geom(ShapeType::Cylinder, {r, hh, 0.0f}), material));
    cylinder.link.local_rotation = Eigen::Quaternionf(Eigen::AngleAxisf(tilt, Eigen::Vector3f::UnitX()));
    auto scene = contact_world({cylinder}, all_solvers()[0]);
    scene.hierarchy.geoms.push_back(with_material(plane_geom(), material));
    scene.simulate_option.override_contact_margin = kMargin;
    CompiledWorld world(scene::compile_world(std::move(scene), contact_plugins()), SolverBackend::Dense);
    const std::uint64_t body = world.low_link("cylinder");
    world.step(1000);
    float worst_angular = 0.0f;
    std::uint64_t fewest = 4;
    for (int i = 0; i < 500; ++i) {
        world.step();
        worst_angular = std::max(worst_angular, angular_speed(world, body));
        fewest = std::min<std::uint64_t>(fewest, contacts(world).active_contacts.size());
    }
    EXPECT_GE(fewest, 3u);
    EXPECT_LT(worst_angular, 1e-3f);
    EXPECT_NEAR(world.position(body).z(), hh, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(Tilts, StandingCylinder, ::testing::Values(0.0f, 0.5f, 2.0f));

}  // namespace
}  // namespace contact_test
