#pragma once

// The simulation the panels show: a chain on a revolute joint "hip", an
// unnamed slide and a ball joint; the actuators "shoulder" (control range
// -1 to 1) and an unnamed one without range; a frame-position sensor "imu"
// on a link at (0, 9.81, 0) and an unnamed one; three boxes resting on a
// plane.

#include "test_support/simulator/app_fixture.hpp"

#include <rararerud/rararerud.hpp>
#include <tarquen_scene_descriptor/actuator.hpp>
#include <tarquen_scene_descriptor/sensor/frame.hpp>
#include <test_support/world_scene.hpp>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zirivirid::testing {

namespace panel_tsd = tarquen_scene_descriptor;

inline panel_tsd::actuator::Actuator motor_on(const char* joint) {
    panel_tsd::actuator::Actuator out;
    out.actuator_type.value = panel_tsd::actuator::ActuatorType::Motor{};
    out.target.value = panel_tsd::actuator::ActuatorTarget::Joint{joint};
    return out;
}

inline panel_tsd::sensor::FrameSensor position_of(const char* link) {
    panel_tsd::sensor::FrameSensor out;
    out.object_type.value = panel_tsd::sensor::ObjectType::Link{link};
    out.ref_frame.value = panel_tsd::sensor::FrameSensorRef::World{};
    return out;
}

inline panel_tsd::World panel_world() {
    using namespace rararerud_hl::testing;
    const Eigen::Vector3f moments = Eigen::Vector3f::Constant(0.01f);
    auto foot = massive(with_joint(link("foot"), std::nullopt, JointType::Ball), 1.0f, moments);
    auto shin = massive(with_joint(link("shin", {at(foot, Eigen::Vector3f(0, 0, -0.2f))}), std::nullopt, JointType::Slide),
                        1.0f, moments);
    auto thigh = massive(with_joint(link("thigh", {at(shin, Eigen::Vector3f(0, 0, -0.2f))}), "hip"), 1.0f, moments);
    thigh.joints.front().pos_limit = panel_tsd::physics::Range{-1.5708f, 1.5708f};
    // Across the chain, so turning the hip moves the links below it.
    thigh.joints.front().axis = Eigen::Vector3f::UnitX();
    std::vector<panel_tsd::multibody::Body> bodies{body(at(link("root", {thigh}), Eigen::Vector3f(3, 0, 2))),
                                                   body(at(link("imu_link"), Eigen::Vector3f(0, 9.81f, 0))),
                                                   body(at(link("other_link"), Eigen::Vector3f(1, 2, 3)))};
    for (int i = 0; i < 3; ++i) {
        auto box = massive(with_geom(link("box" + std::to_string(i)), geom(ShapeType::Box, {0.1f, 0.1f, 0.1f})), 1.0f, moments);
        bodies.push_back(free_body(at(box, Eigen::Vector3f(static_cast<float>(i), 0, 0.1f))));
    }
    panel_tsd::World world = world_of(std::move(bodies));
    world.hierarchy.geoms.push_back(geom(ShapeType::Plane, {10.0f, 10.0f, 0.1f}));
    auto shoulder = motor_on("hip");
    shoulder.name = "shoulder";
    shoulder.ctrlrange = panel_tsd::physics::Range{-1.0f, 1.0f};
    world.actuators = {shoulder, motor_on("hip")};
    auto imu = position_of("imu_link");
    imu.name = "imu";
    world.sensors.frame = {imu, position_of("other_link")};
    return world;
}

/// The panel world's simulation with `worlds` worlds, not stepped.
inline rararerud::rararerud::RarareRud panel_simulation(std::size_t worlds) {
    rararerud::rararerud::RarareRud sim = simulation(compile(panel_world()));
    for (std::size_t i = 1; i < worlds; ++i) sim.alloc_instance();
    return sim;
}

}  // namespace zirivirid::testing
