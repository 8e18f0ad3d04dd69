#pragma once

// A planar two-link arm on z hinges at the origin beside fixed boxes: "post_a"
// 2 mm into the forearm's tip when the arm points along +y, "post_b" 1 cm
// clear of the tip when it points along −x, and a plate, thick enough that
// no sampled motion steps over it, that the forearm
// sweeps through when it passes −y; a free "cup" to hold, far away, and a
// mocap "marker".

#include "test_support/world_scene.hpp"

#include <motion_planner/collision_checker.hpp>

#include <rararerud_broadphase/impls/compile.hpp>
#include <rararerud_collision/compile.hpp>
#include <rararerud_hl/model/chain.hpp>

#include <memory>
#include <string>
#include <vector>

namespace motion_planner::testing {

using namespace rararerud_hl::testing;

/// Every motion between consecutive rows of `samples` is free for `checker`
/// when sampled at `resolution`.
inline bool all_motions_free(ConfigurationChecker& checker, const std::vector<std::vector<float>>& samples,
                             const JointSpace& space, float resolution) {
    std::vector<float> scratch;
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        if (!check_motion(checker, samples[i], samples[i + 1], resolution, space, scratch).free) return false;
    }
    return true;
}

inline tsd::multibody::Body fixed_box(const std::string& name, const Eigen::Vector3f& at_, const Eigen::Vector3f& half) {
    return body(with_geom(at(link(name), at_), geom(ShapeType::Box, {half.x(), half.y(), half.z()},
                                                    Eigen::Vector3f::Zero(), name)));
}

inline tsd::multibody::geom::Geometry with_margin(tsd::multibody::geom::Geometry g, float margin) {
    g.margin = margin;
    return g;
}

/// `margin`: the arm's contact margin. Planning with a margin wider than
/// half the distance a point of the arm moves between two motion samples
/// (about 0.05 here) keeps every motion clear of the true boxes.
inline tsd::World arm_scene_world(float margin = 0.0f) {
    auto fore = massive(with_geom(at(with_joint(link("fore"), "elbow"), {0.5f, 0.0f, 0.0f}),
                                  with_margin(geom(ShapeType::Box, {0.165f, 0.04f, 0.04f}, {0.235f, 0.0f, 0.0f}, "fore"), margin)),
                        1.0f, Eigen::Vector3f::Constant(0.01f));
    auto upper = massive(with_geom(with_joint(link("upper", {fore}), "shoulder"),
                                   with_margin(geom(ShapeType::Box, {0.205f, 0.05f, 0.05f}, {0.225f, 0.0f, 0.0f}, "upper"), margin)),
                         1.0f, Eigen::Vector3f::Constant(0.01f));
    return world_of({body(link("base", {upper})),
                     fixed_box("post_a", {0.0f, 0.9f + 0.05f - 0.002f, 0.0f}, Eigen::Vector3f::Constant(0.05f)),
                     fixed_box("post_b", {-0.9f - 0.01f - 0.05f, 0.0f, 0.0f}, Eigen::Vector3f::Constant(0.05f)),
                     fixed_box("plate", {0.0f, -0.8f, 0.0f}, {0.03f, 0.05f, 0.05f}),
                     free_body(massive(with_geom(at(link("cup"), {0.0f, -2.0f, 0.5f}),
                                                 geom(ShapeType::Box, {0.04f, 0.04f, 0.04f}, Eigen::Vector3f::Zero(), "cup")),
                                       0.2f, Eigen::Vector3f::Constant(0.001f))),
                     body(with_sphere(at(link("marker"), {2.0f, 2.0f, 2.0f}), "marker"), true)});
}

inline rararerud_hl::tsd2model::PluginRegistry collision_plugins() {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
    plugins.add(rararerud_collision::builder::ContactModelBuilder{});
    return plugins;
}

/// The arm compiled on one world, its chain, a snapshot and a checker.
struct ArmScene {
    explicit ArmScene(float margin = 0.0f)
        : world(compile_world(arm_scene_world(margin), collision_plugins())),
          chain(rararerud_hl::model::chain::LinkChainBuilder{"fore", std::nullopt, std::nullopt, world.model}.build()),
          snapshot(PlanningSceneSnapshot::from_data(world.model, world.world.state)),
          context(world.model, chain, snapshot),
          plan(world.model, chain),
          state(context) {}

    CollisionCheck check(std::vector<float> q) { return plan.check_collision(context, state, q); }
    ChainCollisionChecker checker() { return ChainCollisionChecker(plan, context, state); }

    /// Every motion between consecutive rows of `samples` is free of the
    /// true boxes when sampled at `resolution`.
    bool all_free(const std::vector<std::vector<float>>& samples, const JointSpace& space, float resolution) {
        auto fine = checker();
        return all_motions_free(fine, samples, space, resolution);
    }

    CompiledWorld world;
    rararerud_hl::model::chain::LinkChain chain;
    PlanningSceneSnapshot snapshot;
    PlanContext context;
    CollisionQueryPlan plan;
    CollisionState state;
};

}  // namespace motion_planner::testing
