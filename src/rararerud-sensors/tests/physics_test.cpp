/*
 * Runs small worlds and compares sensor readings with results known from mechanics: circular
 * motion, a pendulum, free fall and a resting weight. A test describes the world, names its
 * sensors, compiles it, sets the joint state where needed, then steps and reads by name. A reading
 * describes the state a step starts from, so it lags the state by one step. The time spans rest on
 * steps of 0.002 s.
 */
#include "test_support/sensor_scene.hpp"

#include <rararerud_core/model/subtree.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace rararerud_sensors::testing;
namespace sensor = tsd::sensor;

tsd::World without_gravity(tsd::World w) {
    w.simulate_option.gravity = std::array<float, 3>{0, 0, 0};
    return w;
}

// Builds a sensor that measures the named site relative to the world frame.
sensor::FrameSensor frame(std::string name, std::string site_name, sensor::FrameSensorType type) {
    return {std::move(name), {sensor::ObjectType::Site{std::move(site_name)}}, {sensor::FrameSensorRef::World{}}, type};
}

// A link spinning about z at a constant rate, with a site at (1, 0, 0).
TEST(FrameSensors, ASiteOnASpinningLinkFollowsTheCircle) {
    auto arm = with_sphere(with_joint(link("arm"), "j"), "g", 0.1f);
    arm.sites = {site("tip", Eigen::Vector3f(1, 0, 0))};
    tsd::World w = without_gravity(world_of({body(arm)}));
    using T = sensor::FrameSensorType;
    w.sensors.frame = {frame("p", "tip", T::FramePos),    frame("q", "tip", T::FrameQuat),
                       frame("v", "tip", T::FrameLinVel), frame("w", "tip", T::FrameAngVel),
                       frame("a", "tip", T::FrameLinAcc), frame("x", "tip", T::XAxis)};
    CompiledWorld cw(compile_world(w, sensor_plugins()));
    const float omega = 2.0f;
    cw.dofs().vel[0] = omega;
    cw.forward();
    std::vector<float> previous_v;
    for (int i = 0; i < 40; ++i) {
        // Sensors read the configuration the step starts from.
        const float theta = cw.dofs().pos[0];
        cw.step();
        // The site sits at radius 1, so its position is the unit radial vector, its speed omega =
        // 2 and its acceleration omega² = 4 towards the axis.
        const Eigen::Vector3f radial(std::cos(theta), std::sin(theta), 0);
        const Eigen::Vector3f along(-std::sin(theta), std::cos(theta), 0);
        EXPECT_TRUE(vec3(reading(cw, "p")).isApprox(radial, 1e-4f));
        const auto q = reading(cw, "q");
        // The quaternion is stored x, y, z, w, so a turn about z shows in entries 2 and 3.
        EXPECT_NEAR(q[2], std::sin(theta / 2), 1e-4f);
        EXPECT_NEAR(q[3], std::cos(theta / 2), 1e-4f);
        EXPECT_TRUE(vec3(reading(cw, "v")).isApprox(omega * along, 1e-3f));
        EXPECT_TRUE(vec3(reading(cw, "w")).isApprox(Eigen::Vector3f(0, 0, omega), 1e-4f));
        EXPECT_TRUE(vec3(reading(cw, "x")).isApprox(radial, 1e-4f));
        EXPECT_TRUE(vec3(reading(cw, "a")).isApprox(-omega * omega * radial, 1e-3f));
        if (!previous_v.empty()) {
            // The divisor must equal the world's time step. A backward difference lags by half a
            // step, an error of about 4 * 2 * 0.001 = 0.008, well inside the bound of 0.02 * 4 =
            // 0.08.
            const Eigen::Vector3f fd = (vec3(reading(cw, "v")) - vec3(previous_v)) / 0.002f;
            EXPECT_LT((fd - vec3(reading(cw, "a"))).norm(), 0.02f * omega * omega);
        }
        previous_v = reading(cw, "v");
    }
}

// A point-like bob on a 1 m rod released at 0.1 rad swings as θ0·cos(√(g/L)·t).
TEST(JointSensors, ThePendulumAngleFollowsTheAnalyticSwing) {
    auto bob = with_geom(with_joint(link("bob"), "hinge", tsd::multibody::JointType::Revolute, Eigen::Vector3f::UnitY()),
                         geom(ShapeType::Sphere, {0.01f, 0, 0}, Eigen::Vector3f(0, 0, -1)));
    tsd::World w = world_of({body(bob)});
    w.sensors.joint = {{"q", "hinge", sensor::JointSensorType::JointPos}, {"qd", "hinge", sensor::JointSensorType::JointVel}};
    CompiledWorld cw(compile_world(w, sensor_plugins()));
    const float theta0 = 0.1f;
    cw.dofs().pos[0] = theta0;
    cw.forward();
    const float rate = std::sqrt(9.81f / 1.0f);
    // The loop makes 501 steps, so the last reading shows the state after 500 steps, at t = 1 s.
    // With a rate of about 3.13 rad/s that is close to half a swing: the angle is near -0.1 and
    // the velocity near 0.
    for (int i = 0; i <= 500; ++i) {
        const float q = cw.dofs().pos[0];
        const float qd = cw.dofs().vel[0];
        cw.step();
        // Compared exactly: the reading must be the same float as the joint state saved before the
        // step.
        EXPECT_EQ(reading(cw, "q")[0], q);
        EXPECT_EQ(reading(cw, "qd")[0], qd);
    }
    const float t = 500 * 0.002f;
    EXPECT_NEAR(reading(cw, "q")[0], theta0 * std::cos(rate * t), 0.03f * theta0);
    EXPECT_NEAR(reading(cw, "qd")[0], -theta0 * rate * std::sin(rate * t), 0.03f * theta0 * rate);
}

// Two spheres of 1 and 8 kg (radii 0.1 and 0.2 at density 1000·3/(4π)).
TEST(SubtreeSensors, AFreeFallingTreeKeepsItsAngularMomentumAndFallsAtG) {
    auto child = with_geom(with_joint(at(link("c"), Eigen::Vector3f(1, 0, 0)), "j"),
                           geom(ShapeType::Sphere, {0.2f, 0, 0}, Eigen::Vector3f(0.5f, 0, 0)));
    auto base = with_geom(link("base", {child}), geom(ShapeType::Sphere, {0.1f, 0, 0}));
    tsd::World w = world_of({free_body(at(base, Eigen::Vector3f(0, 0, 5)))});
    w.sensors.subtree = {{"com", "base", sensor::SubtreeSensorType::Com},
                         {"v", "base", sensor::SubtreeSensorType::LinVel},
                         {"L", "base", sensor::SubtreeSensorType::AngMom},
                         {"leaf", "c", sensor::SubtreeSensorType::Com}};
    CompiledWorld cw(compile_world(w, sensor_plugins()));
    const auto& masses = cw.model.components().get<rararerud_core::model::subtree::SubtreeModel>().subtree_masses;
    // Entry 1 holds the mass of the base together with its child, so the child's own mass is taken
    // off. With masses 1 : 8 the expected centre lies at x = 8 * 1.5 / 9 = 1.33.
    const float m_base = masses.at(1) - masses.back();
    const float m_child = masses.back();
    cw.forward();
    // Hand sum: base sphere at (0, 0, 5), child sphere at (1.5, 0, 5).
    const Eigen::Vector3f expected = (m_base * Eigen::Vector3f(0, 0, 5) + m_child * Eigen::Vector3f(1.5f, 0, 5)) / (m_base + m_child);
    cw.step();
    EXPECT_TRUE(vec3(reading(cw, "leaf")).isApprox(Eigen::Vector3f(1.5f, 0, 5), 1e-3f));
    EXPECT_LT((vec3(reading(cw, "com")) - expected).norm(), 1e-3f);

    auto& vel = cw.dofs().vel;
    // Six velocities belong to the free base and the seventh to the joint. Turning both gives the
    // tree an angular momentum that can be checked for drift.
    vel[0] = 0.3f, vel[1] = -0.2f, vel[2] = 0.1f, vel[3] = 0.5f, vel[4] = 1.0f, vel[5] = -0.4f, vel[6] = 2.0f;
    cw.step();
    const Eigen::Vector3f l0 = vec3(reading(cw, "L"));
    const Eigen::Vector3f v0 = vec3(reading(cw, "v"));
    Eigen::Vector3f com_before = vec3(reading(cw, "com"));
    for (int i = 1; i <= 200; ++i) {
        cw.step();
        const Eigen::Vector3f com = vec3(reading(cw, "com"));
        const Eigen::Vector3f v = vec3(reading(cw, "v"));
        // The centre's displacement over one step, divided by the step, must match the reported
        // velocity, which ties the two sensors to each other.
        EXPECT_LT(((com - com_before) / 0.002f - v).norm(), 0.05f);
        com_before = com;
    }
    // Uniform gravity has no torque about the centre of mass and joint forces are internal, so the
    // angular momentum stays while the velocity gains -9.81 * 0.4 = -3.92 along z over 200 steps.
    EXPECT_LT((vec3(reading(cw, "L")) - l0).norm(), 0.01f * l0.norm());
    EXPECT_LT((vec3(reading(cw, "v")) - (v0 + Eigen::Vector3f(0, 0, -9.81f) * 0.4f)).norm(), 0.01f);
}

tsd::World resting_box() {
    auto box = with_geom(link("box"), geom(ShapeType::Box, {0.1f, 0.1f, 0.1f}, Eigen::Vector3f::Zero(), "bg"));
    // The pad is centred on the box's bottom face and reaches 0.02 past its sides and 0.03 above
    // and below it, so contacts at the corners fall inside.
    box.sites = {site("pad", Eigen::Vector3f(0, 0, -0.1f), tsd::multibody::site::SiteShape::Box, {0.12f, 0.12f, 0.03f})};
    // Half the box's height is 0.1, so it starts just touching the floor at z = 0.
    tsd::World w = world_of({free_body(at(box, Eigen::Vector3f(0, 0, 0.1f)))});
    w.hierarchy.geoms.push_back(geom(ShapeType::InfinitePlane, {0, 0, 0}, Eigen::Vector3f::Zero(), "floor"));
    w.sensors.touch = {{"touch", "pad"}};
    w.sensors.contact = {
        {"net", {sensor::ContactMatch::GeomPair{"bg", "floor"}}, 1, {.found = true, .force = true, .pos = true, .normal = true},
         sensor::ContactSensorReduce::NetForce},
        {"each", {sensor::ContactMatch::GeomPair{"bg", "floor"}}, 8, {.found = true, .force = true, .normal = true},
         sensor::ContactSensorReduce::None_}};
    return w;
}

TEST(TouchAndContactSensors, ABoxRestingOnTheFloorWeighsMG) {
    CompiledWorld cw(compile_world(resting_box(), sensor_plugins()));
    // 1500 steps are 3 s, time for the contact to settle before forces are compared with the
    // weight.
    cw.step(1500);
    const float mass = cw.model.components().get<rararerud_core::model::subtree::SubtreeModel>().subtree_masses.at(0);
    const float weight = mass * 9.81f;
    EXPECT_NEAR(reading(cw, "touch")[0], weight, 0.005f * weight);

    const auto net = reading(cw, "net");
    // One count, then force, position and normal with 3 floats each: entries 0, 1 to 3, 4 to 6 and
    // 7 to 9. The force's first component lies along the contact normal.
    ASSERT_EQ(net.size(), 10u);
    EXPECT_GE(net[0], 1.0f);
    EXPECT_NEAR(std::abs(net[1]), weight, 0.005f * weight);
    EXPECT_NEAR(std::abs(net[9]), 1.0f, 1e-5f);
    // The product keeps its sign if the normal and the force both flip, so the check does not
    // depend on which geom the normal points away from.
    EXPECT_NEAR(net[1] * net[9], weight, 0.005f * weight);  // the force presses along the reported normal's z
    EXPECT_NEAR(net[4], 0.0f, 0.01f);
    EXPECT_NEAR(net[5], 0.0f, 0.01f);
    EXPECT_NEAR(net[6], 0.0f, 0.01f);

    const auto each = reading(cw, "each");
    // The count stands once in front; the 8 slots follow with 6 floats each, force then normal, so
    // slot s starts at 1 + 6 * s.
    ASSERT_EQ(each.size(), 1u + 8 * 6);
    EXPECT_EQ(each[0], net[0]);
    float normal_sum = 0;
    // The count may exceed the slots, so s < 8 keeps the index within the 49 values. The normals
    // are parallel on a flat floor, so the normal forces simply add up to the weight.
    for (std::size_t s = 0; s < static_cast<std::size_t>(each[0]) && s < 8; ++s) normal_sum += each[1 + 6 * s];
    EXPECT_NEAR(std::abs(normal_sum), weight, 0.005f * weight);
}

}  // namespace
