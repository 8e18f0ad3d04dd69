#pragma once

// A seven-joint arm (shoulder z-y-z, elbow y, wrist z-y-z) with joint limits
// and a hand fixed at an angle to the last link, compiled and evaluated on
// one world, plus the chain from the world to the hand.

#include "test_support/world_scene.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/model/chain.hpp>
#include <rararerud_ik/utils.hpp>

#include <fmt/format.h>

#include <array>
#include <random>
#include <vector>

namespace rararerud_ik::testing {

using namespace rararerud_hl::testing;
using rararerud_hl::model::chain::LinkChain;
using rararerud_hl::model::chain::LinkChainBuilder;
using rararerud_hl::model::chain::LinkChainRef;
using rararerud_hl::model::viewer::SceneTreeViewer;
using utils::Pose;

struct ArmJoint {
    Eigen::Vector3f at;
    Eigen::Vector3f axis;
    float lower;
    float upper;
};

using ArmJoints = std::array<ArmJoint, 7>;

/// Limits like those of a small collaborative arm: the elbow bends one way only.
inline const ArmJoints kArmJoints{{
    {{0.0f, 0.0f, 0.3f}, Eigen::Vector3f::UnitZ(), -2.9f, 2.9f},
    {{0.0f, 0.0f, 0.0f}, Eigen::Vector3f::UnitY(), -1.8f, 1.8f},
    {{0.0f, 0.0f, 0.2f}, Eigen::Vector3f::UnitZ(), -2.9f, 2.9f},
    {{0.0f, 0.0f, 0.2f}, Eigen::Vector3f::UnitY(), -2.9f, 0.0f},
    {{0.0f, 0.0f, 0.2f}, Eigen::Vector3f::UnitZ(), -2.9f, 2.9f},
    {{0.0f, 0.0f, 0.2f}, Eigen::Vector3f::UnitY(), -1.9f, 1.9f},
    {{0.0f, 0.0f, 0.0f}, Eigen::Vector3f::UnitZ(), -2.9f, 2.9f},
}};

/// The links of `kArmJoints` with symmetric limits: ±`turning` on the joints
/// about z, ±`bending` on those about y (the elbow bending both ways).
inline ArmJoints with_symmetric_limits(float turning, float bending) {
    ArmJoints out = kArmJoints;
    for (ArmJoint& j : out) {
        const float bound = j.axis == Eigen::Vector3f::UnitZ() ? turning : bending;
        j.lower = -bound;
        j.upper = bound;
    }
    return out;
}

/// The limits of a common industrial seven-joint arm.
inline const ArmJoints kIndustrialArmJoints = with_symmetric_limits(2.96f, 2.09f);

/// A bent start away from every limit and singularity.
inline const std::vector<float> kArmStart{0.1f, 0.4f, -0.2f, -1.6f, 0.3f, 1.0f, 0.2f};

/// `out` with 1 kg and small moments, as every moving link needs a mass.
inline tsd::multibody::Link weighted(tsd::multibody::Link out) {
    return massive(std::move(out), 1.0f, Eigen::Vector3f::Constant(0.01f));
}

/// `limited`: the joints carry their limits.
inline tsd::World arm_world(bool limited = true, const ArmJoints& joints = kArmJoints) {
    auto tip = massive(at(link("hand"), {0.0f, 0.0f, 0.1f},
                          Eigen::Quaternionf(Eigen::AngleAxisf(0.3f, Eigen::Vector3f::UnitX()))),
                       0.5f, Eigen::Vector3f::Constant(0.002f), {0.0f, 0.0f, 0.03f});
    for (int k = 6; k >= 0; --k) {
        const ArmJoint& spec = joints[k];
        auto j = joint(fmt::format("j{}", k + 1), JointType::Revolute, spec.axis);
        if (limited) j.pos_limit = {spec.lower, spec.upper};
        auto l = massive(at(link(fmt::format("l{}", k + 1)), spec.at), 1.0f, Eigen::Vector3f::Constant(0.01f),
                         {0.0f, 0.0f, 0.1f});
        l.joints = {j};
        l.children = {tip};
        tip = l;
    }
    return world_of({body(link("base", {tip}))});
}

/// One hinge about z, limited to [-1, 1], carrying the point "tip" 1 m along x.
inline tsd::World limited_hinge_world() {
    auto hinge = joint("ja");
    hinge.pos_limit = {-1.0f, 1.0f};
    auto a = weighted(link("a", {at(link("tip"), {1.0f, 0.0f, 0.0f})}));
    a.joints = {hinge};
    return world_of({body(a)});
}

/// The arm compiled on one world, with the chain from the root to the hand.
struct Arm {
    explicit Arm(tsd::World world = arm_world(), std::string end = "hand",
                 std::optional<std::string> start = std::nullopt)
        : world(compile_world(std::move(world))),
          viewer(this->world.model),
          chain(LinkChainBuilder{std::move(end), std::move(start), std::nullopt, this->world.model}.build()) {}

    /// The world's DOF positions set from the chain coordinates `q`, then forward kinematics.
    void set(std::span<const float> q) {
        for (std::size_t i = 0; i < q.size(); ++i) world.dofs().pos.at(chain.dof_pos_indices[i]) = q[i];
        world.forward();
    }
    /// The end effector's pose from the world's own forward kinematics at `q`.
    Pose effector_at(std::span<const float> q) {
        set(q);
        return LinkChainRef(chain, viewer).get_end_effector_pose(world.world.state);
    }
    utils::ChainFrame frame() const {
        return utils::chain_frame(
            viewer, chain,
            world.world.state.components.get<rararerud_core::data::kinematics::GlobalTransforms>().transforms);
    }
    static std::vector<float> random_inside_limits(std::mt19937& rng, const ArmJoints& joints = kArmJoints) {
        std::vector<float> q(joints.size());
        for (std::size_t i = 0; i < q.size(); ++i) {
            q[i] = std::uniform_real_distribution<float>(joints[i].lower, joints[i].upper)(rng);
        }
        return q;
    }

    CompiledWorld world;
    SceneTreeViewer viewer;
    LinkChain chain;
};

}  // namespace rararerud_ik::testing
