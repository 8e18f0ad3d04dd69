// Contacts act where the bodies touch: a sphere rolling through a margin keeps
// its energy and slide-to-roll ends at 5/7 of the start speed; a standing
// cylinder rests on its rim; the options' force override reaches every contact.

#include "small_scenes.hpp"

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

/// Angular speed of free body `body` (its ball joint's velocity).
float angular_speed(ContactWorld& world, std::uint64_t body) {
    const auto& joints = world.world.model().components().get<rc::model::scene::LowPhyScene>().joints.joints;
    const std::uint64_t i = joints.at(body - 1).dof_vel_index;
    const auto& v = world.dofs().vel;
    return Eigen::Vector3f(v[i], v[i + 1], v[i + 2]).norm();
}

float kinetic_energy(ContactWorld& world, std::uint64_t body) {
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
    BallOnPlane b(GetParam().material, kRadius, kMass);
    const auto model = b.scene.finish(step_options(GetParam().solver), {.override_contact_margin = kMargin});
    ContactWorld world(model, GetParam().solver.backend);
    const float v0 = 1.0f;
    world.place(b.ball, {0.0f, 0.0f, kRadius + kMargin / 2.0f}, {v0, 0.0f, 0.0f}, {0.0f, v0 / kRadius, 0.0f});
    world.step(100);
    const float start = kinetic_energy(world, b.ball);
    world.step(2400);
    EXPECT_NEAR(kinetic_energy(world, b.ball), start, 1e-3f * start);
}

TEST_P(ContactPoint, SlideToRollEndsAtFiveSevenths) {
    BallOnPlane b(GetParam().material, kRadius, kMass);
    const auto model = b.scene.finish(step_options(GetParam().solver), {.override_contact_margin = kMargin});
    ContactWorld world(model, GetParam().solver.backend);
    world.place(b.ball, {0.0f, 0.0f, kRadius + kMargin / 2.0f});
    world.step(100);
    const float v0 = 2.0f;
    world.place(b.ball, world.position(b.ball), {v0, 0.0f, 0.0f});
    world.step(500);
    const float v = world.velocity(b.ball).x();
    EXPECT_NEAR(v, 5.0f / 7.0f * v0, 0.005f * 5.0f / 7.0f * v0);
    EXPECT_NEAR(angular_speed(world, b.ball) * kRadius, v, 0.005f * v);
}

INSTANTIATE_TEST_SUITE_P(Models, ContactPoint, ::testing::ValuesIn(material_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ContactForceOverride, HardOverrideReplacesASpring) {
    // The soft spring (2000 N/m) sinks the ball 4.9 mm past the 2 mm margin;
    // the hard override holds it inside the band.
    PhysMaterial soft = contact_material(0.5f);
    soft.contact_model = ConstraintForceModel{ConstraintForceModel::ForceSpring{{2000.0f, 200.0f}}};
    for (const bool overridden : {false, true}) {
        BallOnPlane b(soft, kRadius, kMass);
        auto options = step_options(all_solvers()[0]);
        if (overridden) {
            options.override_contact_force = tarquen_scene_descriptor::physics::ForceOverride{
                tarquen_scene_descriptor::physics::ForceOverride::Hard{0.0f, 0.2f}};
        }
        const auto model = b.scene.finish(options, {.override_contact_margin = kMargin});
        ContactWorld world(model, SolverBackend::Dense);
        world.place(b.ball, {0.0f, 0.0f, kRadius});
        world.step(1000);
        const float sink = kRadius - world.position(b.ball).z();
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
    SceneMaker scene;
    const std::uint64_t material = scene.add_material(hard_material(0.8f));
    const float hh = 0.2f, r = 0.1f;
    const std::uint64_t body = scene.add_free_body(box_inertia(1.0f, Eigen::Vector3f(r, r, hh)));
    scene.add_collider(0, plane(), material);
    scene.add_collider(body, {Shape::Cylinder{hh, r}}, material);
    auto options = step_options(all_solvers()[0]);
    options.primitive_axis = 2;
    const auto model = scene.finish(options, {.override_contact_margin = kMargin});
    ContactWorld world(model, SolverBackend::Dense);
    const float tilt = GetParam() * 3.14159265f / 180.0f;
    world.place(body, {0.0f, 0.0f, hh * std::cos(tilt) + r * std::sin(tilt)});
    const auto& joints = model.components().get<rc::model::scene::LowPhyScene>().joints.joints;
    const Eigen::Quaternionf q(Eigen::AngleAxisf(tilt, Eigen::Vector3f::UnitX()));
    auto& pos = world.dofs().pos;
    const std::uint64_t qi = joints.at(body - 1).dof_pos_index;
    pos[qi] = q.x();
    pos[qi + 1] = q.y();
    pos[qi + 2] = q.z();
    pos[qi + 3] = q.w();
    world.step(1000);
    float worst_angular = 0.0f;
    std::uint64_t fewest = 4;
    for (int i = 0; i < 500; ++i) {
        world.step();
        worst_angular = std::max(worst_angular, angular_speed(world, body));
        fewest = std::min<std::uint64_t>(fewest, world.contacts().active_contacts.size());
    }
    EXPECT_GE(fewest, 3u);
    EXPECT_LT(worst_angular, 1e-3f);
    EXPECT_NEAR(world.position(body).z(), hh, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(Tilts, StandingCylinder, ::testing::Values(0.0f, 0.5f, 2.0f));

}  // namespace
}  // namespace contact_test
