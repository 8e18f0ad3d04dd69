#pragma once

// Articulated scenes shared by the benchmarks and the demo: a
// 7-DOF arm on a fixed base and a 27-DOF branching humanoid-like tree on a
// floating base, built through the scene builder, with a model holding what
// the step stages read.

#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene_builder.hpp"
#include "rararerud_core/sim/build_model.hpp"

#include <Eigen/Geometry>

#include <cstdint>
#include <optional>
#include <utility>

namespace example_scenes {

namespace rc = rararerud_core;
using rc::model::scene_builder::LimitRange;
using rc::model::scene_builder::LowLinkDesc;
using rc::model::scene_builder::LowPhySceneBuilder;
using rc::model::scene_builder::SpringDesc;
using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;
using tarquen_math::spatial::transform::PluckerTransform;

/// A solid capsule-like segment of mass m whose centre of mass lies at
/// `com`, with principal moments `moments` about it.
inline RigidBodyInertia segment(float m, const Eigen::Vector3f& com, const Eigen::Vector3f& moments) {
    const Eigen::Matrix3f about_origin =
        Eigen::Matrix3f(moments.asDiagonal()) + m * (com.squaredNorm() * Eigen::Matrix3f::Identity() - com * com.transpose());
    return {tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(about_origin), m, m * com};
}

inline LowLinkDesc joint_link(std::uint64_t parent, std::uint8_t kind, const Eigen::Vector3f& offset,
                              const Eigen::Vector3f& axis, std::optional<RigidBodyInertia> inertia) {
    LowLinkDesc desc;
    desc.parent = parent;
    desc.kind = kind;
    desc.joint_transform = PluckerTransform::from_pose(Eigen::Quaternionf::Identity(), offset);
    desc.axis = axis;
    desc.inertia = inertia;
    desc.armature = 0.01f;
    return desc;
}

inline LowLinkDesc hinge(std::uint64_t parent, const Eigen::Vector3f& offset, const Eigen::Vector3f& axis,
                         const RigidBodyInertia& inertia) {
    return joint_link(parent, rc::model::joint::kHinge, offset, axis, inertia);
}

inline LowLinkDesc ball(std::uint64_t parent, const Eigen::Vector3f& offset, const RigidBodyInertia& inertia) {
    return joint_link(parent, rc::model::joint::kBall, offset, Eigen::Vector3f::UnitZ(), inertia);
}

/// Seven hinges alternating about z and y, each link 0.3 long.
inline LowPhySceneBuilder seven_dof_arm() {
    LowPhySceneBuilder b(2);
    std::uint64_t parent = 0;
    for (int i = 0; i < 7; ++i) {
        const Eigen::Vector3f axis = i % 2 == 0 ? Eigen::Vector3f::UnitZ() : Eigen::Vector3f::UnitY();
        const Eigen::Vector3f offset = i == 0 ? Eigen::Vector3f(0, 0, 0.1f) : Eigen::Vector3f(0, 0, 0.3f);
        const float m = 2.0f - 0.2f * static_cast<float>(i);
        parent = b.add_link(hinge(parent, offset, axis, segment(m, {0, 0, 0.15f}, {0.02f, 0.02f, 0.005f})));
    }
    return b;
}

/// What the humanoid's joints do besides transmitting motion.
struct HumanoidJoints {
    /// Hard limits: a range on every hinge, a cone on the waist, shoulders and hips.
    bool limits = false;
    /// A damped spring on every hinge, pulling it towards a bent rest angle.
    bool springs = false;
    /// Friction loss of every joint below the floating pelvis, in N·m (0 for none).
    float frictionloss = 0.0f;
};

/// The force model of every limit: hard, no bounce, 20 % of a violation
/// corrected per step.
inline const rc::model::constraint::ConstraintForceModel kHardLimit{
    rc::model::constraint::ConstraintForceModel::Hard{0.0f, 0.2f}};

/// A floating pelvis (6 DOFs), a torso on a ball joint (3), two arms of a
/// ball shoulder and a hinge elbow (4 each) and two legs of a ball hip, a
/// hinge knee and a hinge ankle (5 each): 27 DOFs in one articulation. The
/// zero pose stands upright with the pelvis 1 m above the origin, inside
/// every limit.
inline LowPhySceneBuilder humanoid_tree(const HumanoidJoints& joints = {}) {
    // Every joint below the pelvis: its limit, spring (hinges) and friction loss.
    const auto dress = [&](LowLinkDesc desc, LimitRange range, float stiffness, float damping, float rest) {
        if (joints.limits) {
            desc.limit_range = range;
            desc.limit_force = kHardLimit;
        }
        if (joints.springs && desc.kind == rc::model::joint::kHinge) {
            desc.spring = SpringDesc{.stiffness = stiffness, .damping = damping, .target_pos = rest, .mode = 0};
        }
        desc.frictionloss = joints.frictionloss;
        return desc;
    };
    // A cone limit reads only the upper bound: the largest rotation angle.
    const auto cone = [](float angle) { return LimitRange{-angle, angle}; };

    // The floating base is a free body: no armature on its six DOFs.
    LowLinkDesc base_translation =
        joint_link(0, rc::model::joint::kTranslation, {0, 0, 1.0f}, Eigen::Vector3f::UnitZ(), std::nullopt);
    base_translation.armature = 0.0f;
    LowPhySceneBuilder b(2);
    const std::uint64_t root = b.add_link(base_translation);
    LowLinkDesc base_rotation = ball(root, {0, 0, 0}, segment(8.0f, {0, 0, 0}, {0.08f, 0.06f, 0.08f}));
    base_rotation.armature = 0.0f;
    const std::uint64_t pelvis = b.add_link(base_rotation);
    const std::uint64_t torso = b.add_link(
        dress(ball(pelvis, {0, 0, 0.15f}, segment(20.0f, {0, 0, 0.25f}, {0.4f, 0.3f, 0.2f})), cone(0.5f), 0, 0, 0));
    for (const float side : {1.0f, -1.0f}) {
        const std::uint64_t shoulder = b.add_link(dress(
            ball(torso, {0, side * 0.2f, 0.45f}, segment(2.0f, {0, 0, -0.15f}, {0.02f, 0.02f, 0.004f})), cone(1.6f),
            0, 0, 0));
        // The forearm bends forwards: towards negative angles about y.
        b.add_link(dress(hinge(shoulder, {0, 0, -0.3f}, Eigen::Vector3f::UnitY(),
                               segment(1.5f, {0, 0, -0.13f}, {0.015f, 0.015f, 0.003f})),
                         {-2.4f, 0.1f}, 10.0f, 0.5f, -0.6f));
    }
    for (const float side : {1.0f, -1.0f}) {
        const std::uint64_t hip = b.add_link(dress(
            ball(pelvis, {0, side * 0.1f, -0.05f}, segment(6.0f, {0, 0, -0.2f}, {0.1f, 0.1f, 0.02f})), cone(1.2f), 0,
            0, 0));
        // The shank bends backwards: towards positive angles about y.
        const std::uint64_t knee = b.add_link(dress(hinge(hip, {0, 0, -0.4f}, Eigen::Vector3f::UnitY(),
                                                          segment(3.5f, {0, 0, -0.2f}, {0.05f, 0.05f, 0.01f})),
                                                    {-0.1f, 2.4f}, 30.0f, 1.0f, 0.4f));
        b.add_link(dress(hinge(knee, {0, 0, -0.4f}, Eigen::Vector3f::UnitY(),
                               segment(1.0f, {0.05f, 0, -0.03f}, {0.003f, 0.005f, 0.004f})),
                         {-0.7f, 0.7f}, 5.0f, 0.2f, -0.1f));
    }
    return b;
}

/// The options of the scenes: a 2 ms step under standard gravity and the
/// projected Gauss-Seidel solver.
inline rc::model::options::Options scene_options() {
    rc::model::options::Options options;
    options.primitive_axis = 2;
    options.gravity = Eigen::Vector3f(0.0f, 0.0f, -9.81f);
    options.timestep = 0.002f;
    options.relaxation = 1.0f;
    options.max_iterations = 50;
    options.solver_tolerance = 1e-6f;
    return options;
}

/// A default model (which holds the built-in plug-in sets) with the built
/// scene, its side components and the options.
inline rc::model::Model make_model(LowPhySceneBuilder builder,
                                   const rc::model::options::Options& options = scene_options()) {
    return rc::sim::build_model(std::move(builder), options);
}

}  // namespace example_scenes
