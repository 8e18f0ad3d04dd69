/*
 * Builds a cluttered planning scene and compiles it into everything needed for collision queries
 * on the arm. A table of joint rows drives the construction of the arm, the world function adds
 * fixed obstacles around it, and ClutterScene compiles the result and keeps the chain, snapshot,
 * context, plan and state together.
 */
#pragma once

// A seven-joint arm (z-y-z-y-z-y-z, with limits) beside a table carrying a
// dozen boxes, under a shelf. The arm's links are boxes with contact margin
// `margin`.

#include "test_support/arm_scene.hpp"

#include <fmt/format.h>

#include <array>

namespace motion_planner::testing {

// One row per joint: the offset of its link from the parent link, the rotation axis and the
// position limits.
struct ClutterJoint {
    Eigen::Vector3f at;
    Eigen::Vector3f axis;
    float lower;
    float upper;
};

// With all joints at zero the arm stands straight up, the offsets adding to 1.2 at the last joint.
// A zero offset makes two neighbouring joints turn about the same point.
inline const std::array<ClutterJoint, 7> kClutterJoints{{
    {{0.0f, 0.0f, 0.3f}, Eigen::Vector3f::UnitZ(), -2.9f, 2.9f},
    {{0.0f, 0.0f, 0.0f}, Eigen::Vector3f::UnitY(), -1.8f, 1.8f},
    {{0.0f, 0.0f, 0.25f}, Eigen::Vector3f::UnitZ(), -2.9f, 2.9f},
    {{0.0f, 0.0f, 0.25f}, Eigen::Vector3f::UnitY(), -2.9f, 0.0f},
    {{0.0f, 0.0f, 0.2f}, Eigen::Vector3f::UnitZ(), -2.9f, 2.9f},
    {{0.0f, 0.0f, 0.2f}, Eigen::Vector3f::UnitY(), -1.9f, 1.9f},
    {{0.0f, 0.0f, 0.0f}, Eigen::Vector3f::UnitZ(), -2.9f, 2.9f},
}};

/// The arm on its pedestal, a fixed body at the origin.
inline tsd::multibody::Body seven_joint_arm(float margin) {
    // Each link's box spans most of the way to the next joint.
    const std::array<float, 7> lengths{0.0f, 0.2f, 0.0f, 0.17f, 0.0f, 0.12f, 0.08f};
    auto tip = tsd::multibody::Link{};
    bool have_tip = false;
    // Runs from the last link to the first, since a link's children are stored in it by value and
    // must be finished before they are attached.
    for (int k = 6; k >= 0; --k) {
        const ClutterJoint& row = kClutterJoints[k];
        auto j = joint(fmt::format("c{}", k + 1), JointType::Revolute, row.axis);
        j.pos_limit = {row.lower, row.upper};
        auto l = massive(at(link(fmt::format("cl{}", k + 1)), row.at), 1.0f, Eigen::Vector3f::Constant(0.01f),
                         {0.0f, 0.0f, 0.05f});
        l.joints = {j};
        // A length of 0 leaves the link without a box, so it takes no part in contacts.
        if (lengths[k] > 0.0f) {
            // The box starts 0.03 past the joint: for "cl2", length 0.2 covers z from 0.03 to
            // 0.23, short of the next joint at 0.25.
            l.geoms.push_back(with_margin(geom(ShapeType::Box, {0.035f, 0.035f, lengths[k] / 2.0f},
                                               {0.0f, 0.0f, 0.03f + lengths[k] / 2.0f}, fmt::format("cg{}", k + 1)),
                                          margin));
        }
        // Keeps the empty placeholder link from being attached to "cl7".
        if (have_tip) l.children = {tip};
        tip = l;
        have_tip = true;
    }
    return body(link("pedestal", {tip}));
}

inline tsd::World clutter_world(float margin) {
    std::vector<tsd::multibody::Body> bodies{seven_joint_arm(margin)};
    bodies.push_back(fixed_box("table", {0.6f, 0.0f, 0.05f}, {0.25f, 0.5f, 0.05f}));
    bodies.push_back(fixed_box("shelf", {0.6f, 0.0f, 0.85f}, {0.2f, 0.4f, 0.02f}));
    for (int i = 0; i < 12; ++i) {
        const float x = 0.42f + 0.12f * static_cast<float>(i % 3);
        // Four rows of three, shifted alternately by 0.03. Neighbours in a column have opposite
        // shifts, so their centres are at least 0.10 apart and boxes 0.06 wide do not overlap.
        const float y = -0.4f + 0.16f * static_cast<float>(i / 3) + (i % 2 == 0 ? 0.03f : -0.03f);
        const float h = 0.03f + 0.01f * static_cast<float>(i % 4);
        // The table top is at 0.1, so a centre at 0.1 + h rests the box on it.
        bodies.push_back(fixed_box(fmt::format("box{}", i), {x, y, 0.1f + h}, {0.03f, 0.03f, h}));
    }
    return world_of(std::move(bodies));
}

/// The arm compiled on one world with the chain to its last link.
struct ClutterScene {
    explicit ClutterScene(float margin) : ClutterScene(clutter_world(margin)) {}
    // Accepts another scene, provided it has a link named "cl7".
    explicit ClutterScene(tsd::World scene)
        : world(compile_world(std::move(scene), collision_plugins())),
          chain(rararerud_hl::model::chain::LinkChainBuilder{"cl7", std::nullopt, std::nullopt, world.model}.build()),
          snapshot(PlanningSceneSnapshot::from_data(world.model, world.world.state)),
          context(world.model, chain, snapshot),
          plan(world.model, chain),
          state(context) {}

    /// A snapshot with the arm at `q`.
    PlanningSceneSnapshot snapshot_at(std::span<const float> q) {
        // This changes the scene's own world, and the pose stays after the call. The `snapshot`
        // member is not updated.
        for (std::size_t i = 0; i < q.size(); ++i) world.dofs().pos.at(chain.dof_pos_indices[i]) = q[i];
        return PlanningSceneSnapshot::from_data(world.model, world.world.state);
    }
    bool all_free(const std::vector<std::vector<float>>& samples, const JointSpace& space, float resolution) {
        // The checker works on this scene's shared state. Fewer than two samples contain no motion
        // and give true.
        ChainCollisionChecker fine(plan, context, state);
        return all_motions_free(fine, samples, space, resolution);
    }

    // Members are initialised in this order, and each later one is built from those above it, so
    // the order must be kept.
    CompiledWorld world;
    rararerud_hl::model::chain::LinkChain chain;
    PlanningSceneSnapshot snapshot;
    PlanContext context;
    CollisionQueryPlan plan;
    CollisionState state;
};

}  // namespace motion_planner::testing
