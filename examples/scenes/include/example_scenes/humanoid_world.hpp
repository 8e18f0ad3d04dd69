#pragma once

// The 27-DOF humanoid-like tree of `articulated.hpp` written as a
// scene-descriptor world, for the model compiler: a floating pelvis, a
// ball-jointed torso, two arms (ball shoulder, hinge elbow) and two legs
// (ball hip, hinge knee, hinge ankle), each segment with its authored mass
// properties and a capsule that touches the ground plane only.

#include <rararerud_broadphase/impls/compile.hpp>
#include <rararerud_collision/compile.hpp>
#include <rararerud_core/model/model.hpp>
#include <rararerud_hl/compiler.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <optional>
#include <string>
#include <utility>

namespace example_scenes {

namespace tsd = tarquen_scene_descriptor;

/// Friction loss of every joint below the pelvis, in N·m, held hard
/// (no friction damping).
inline constexpr float kHumanoidFrictionLoss = 0.5f;

/// A capsule of `radius` and `half_height` at `position`, touching group 1 only.
inline tsd::multibody::geom::Geometry body_capsule(float radius, float half_height, const Eigen::Vector3f& position,
                                                   const Eigen::Quaternionf& rotation = Eigen::Quaternionf::Identity()) {
    tsd::multibody::geom::Geometry capsule;
    capsule.shape = tsd::multibody::geom::ShapeType::Capsule;
    capsule.size = {radius, half_height, 0.0f};
    capsule.position = position;
    capsule.orientation = rotation;
    capsule.collision_mask = {2, 1};
    return capsule;
}

struct Segment {
    std::string name;
    Eigen::Vector3f offset;
    float mass;
    Eigen::Vector3f com;
    Eigen::Vector3f moments;
};

/// A segment moved by `joint` (none for the floating pelvis) at its origin.
inline tsd::multibody::Link humanoid_segment(const Segment& s, std::optional<tsd::multibody::Joint> joint,
                                             tsd::multibody::geom::Geometry capsule) {
    tsd::multibody::Link link;
    link.name = s.name;
    link.local_translation = s.offset;
    link.inertial.mass = s.mass;
    link.inertial.pos = s.com;
    link.inertial.diag_inertia = s.moments;
    if (joint) {
        joint->name = s.name + "_joint";
        link.joints.push_back(*joint);
    }
    link.geoms.push_back(std::move(capsule));
    return link;
}

/// A ball joint limited to a cone of half angle `angle`.
inline tsd::multibody::Joint ball_joint(float angle) {
    tsd::multibody::Joint j;
    j.type_ = tsd::multibody::JointType::Ball;
    j.pos_limit = {-angle, angle};
    j.limit_force = {tsd::force::ConstraintForceModel::Hard{0.0f, 0.2f}};
    j.friction_loss = kHumanoidFrictionLoss;
    j.friction_damping = {0.0f, 0.0f};
    j.armature = 0.01f;
    return j;
}

/// A hinge about y within `range`, sprung towards `rest` with `stiffness` and `damping`.
inline tsd::multibody::Joint hinge_joint(float lower, float upper, float stiffness, float damping, float rest) {
    tsd::multibody::Joint j;
    j.type_ = tsd::multibody::JointType::Revolute;
    j.axis = Eigen::Vector3f::UnitY();
    j.pos_limit = {lower, upper};
    j.limit_force = {tsd::force::ConstraintForceModel::Hard{0.0f, 0.2f}};
    j.spring_damper = tsd::force::SpringDamper{{tsd::force::SpringDampCoeff::StiffnessDamping{{stiffness, damping}}}, rest};
    j.friction_loss = kHumanoidFrictionLoss;
    j.friction_damping = {0.0f, 0.0f};
    j.armature = 0.01f;
    return j;
}

/// The humanoid with its pelvis 1 m above a ground plane; no contact
/// settings of its own, a 2 ms step.
inline tsd::World humanoid_world() {
    auto pelvis = humanoid_segment({"pelvis", {0, 0, 1.0f}, 8.0f, {0, 0, 0}, {0.08f, 0.06f, 0.08f}}, std::nullopt,
                                   body_capsule(0.12f, 0.02f, Eigen::Vector3f::Zero()));
    auto torso = humanoid_segment({"torso", {0, 0, 0.15f}, 20.0f, {0, 0, 0.25f}, {0.4f, 0.3f, 0.2f}}, ball_joint(0.5f),
                                  body_capsule(0.12f, 0.15f, {0, 0, 0.25f}));
    for (const float side : {1.0f, -1.0f}) {
        const std::string s = side > 0 ? "left" : "right";
        auto upper = humanoid_segment({s + "_upper_arm", {0, side * 0.2f, 0.45f}, 2.0f, {0, 0, -0.15f}, {0.02f, 0.02f, 0.004f}},
                                      ball_joint(1.6f), body_capsule(0.04f, 0.1f, {0, 0, -0.15f}));
        upper.children.push_back(humanoid_segment({s + "_forearm", {0, 0, -0.3f}, 1.5f, {0, 0, -0.13f}, {0.015f, 0.015f, 0.003f}},
                                                  hinge_joint(-2.4f, 0.1f, 10.0f, 0.5f, -0.6f),
                                                  body_capsule(0.035f, 0.1f, {0, 0, -0.15f})));
        torso.children.push_back(std::move(upper));
    }
    pelvis.children.push_back(std::move(torso));
    const Eigen::Quaternionf along_x(Eigen::AngleAxisf(1.5707964f, Eigen::Vector3f::UnitY()));
    for (const float side : {1.0f, -1.0f}) {
        const std::string s = side > 0 ? "left" : "right";
        auto thigh = humanoid_segment({s + "_thigh", {0, side * 0.1f, -0.05f}, 6.0f, {0, 0, -0.2f}, {0.1f, 0.1f, 0.02f}},
                                      ball_joint(1.2f), body_capsule(0.06f, 0.15f, {0, 0, -0.2f}));
        auto shank = humanoid_segment({s + "_shank", {0, 0, -0.4f}, 3.5f, {0, 0, -0.2f}, {0.05f, 0.05f, 0.01f}},
                                      hinge_joint(-0.1f, 2.4f, 30.0f, 1.0f, 0.4f),
                                      body_capsule(0.05f, 0.15f, {0, 0, -0.2f}));
        shank.children.push_back(humanoid_segment({s + "_foot", {0, 0, -0.4f}, 1.0f, {0.05f, 0, -0.03f}, {0.003f, 0.005f, 0.004f}},
                                                  hinge_joint(-0.7f, 0.7f, 5.0f, 0.2f, -0.1f),
                                                  body_capsule(0.03f, 0.06f, {0.05f, 0, -0.04f}, along_x)));
        thigh.children.push_back(std::move(shank));
        pelvis.children.push_back(std::move(thigh));
    }
    tsd::World world;
    world.hierarchy.bodies.push_back(tsd::multibody::Body{std::move(pelvis), false, tsd::multibody::FreeJoint{"root", 0.0f, 0.0f}});
    tsd::multibody::geom::Geometry ground;
    ground.shape = tsd::multibody::geom::ShapeType::InfinitePlane;
    world.hierarchy.geoms.push_back(ground);
    world.simulate_option.timestep = 0.002f;
    return world;
}

/// `world` compiled with the broad phase and contact handling.
inline rararerud_core::model::Model compile_with_contacts(tsd::World world) {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
    plugins.add(rararerud_collision::builder::ContactModelBuilder{});
    return rararerud_hl::tsd2model::compile_loaded(world, {}, std::move(plugins), {});
}

}  // namespace example_scenes
