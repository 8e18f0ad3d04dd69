#pragma once

// Worlds for the ray-cast tests: colliders on free bodies, hinged arms,
// mocap bodies and the world link, compiled with the broad phase keeping
// its workspace, and stepped through forward kinematics and the broad phase.

#include "rararerud_raycast/raycast_low/context.hpp"

#include "test_support/low_scene.hpp"
#include "test_support/world_scene.hpp"

#include "rararerud_broadphase/impls/compile.hpp"
#include "rararerud_collision/compile.hpp"

#include "rararerud_collision/builder.hpp"

#include "rararerud_broadphase/broad_phase/brute_force.hpp"
#include "rararerud_broadphase/broad_phase/grid.hpp"
#include "rararerud_broadphase/impls/builder.hpp"

#include "rararerud_core/model/asset/convex.hpp"
#include "rararerud_core/model/asset/sdf.hpp"
#include "rararerud_core/model/hfield.hpp"
#include "rararerud_core/model/scene_builder.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/sim/build_model.hpp"
#include "rararerud_core/sim/world.hpp"
#include "vorrik_utils/asset.hpp"

#include <Eigen/Geometry>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace ray_test {

namespace rc = rararerud_core;
namespace bp = rararerud_broadphase;
using rc::model::collider::ColliderParent;
using rc::model::collider::Shape;
using rararerud_raycast::raycast_low::RaycastContext;
using rararerud_raycast::raycast_low::RaycastInfo;
using rararerud_raycast::raycast_low::RaycastResult;

enum class Algorithm { Bvh, Grid, BruteForce };

inline const char* name(Algorithm a) {
    return a == Algorithm::Bvh ? "Bvh" : a == Algorithm::Grid ? "Grid" : "BruteForce";
}

inline void PrintTo(Algorithm a, std::ostream* os) { *os << name(a); }

/// A z-up scene under construction, one geometry per collider.
struct SceneMaker : rararerud_hl::testing::LowScene {
    /// Local boxes of the runtime SDF shapes colliders name, in SDF index order.
    std::vector<phys_geom::aabb3::Aabb3> sdf_bounds;
    /// Local boxes of the runtime convex hulls colliders name, in hull index order.
    std::vector<phys_geom::aabb3::Aabb3> hull_bounds;

    SceneMaker() { builder.add_phys_material({}); }

    /// A link with a joint of `kind` on `parent`, with unit inertia.
    std::uint64_t add_link(std::uint64_t parent, std::uint8_t kind,
                           const Eigen::Vector3f& offset = Eigen::Vector3f::Zero()) {
        rc::model::scene_builder::LowLinkDesc desc;
        desc.parent = parent;
        desc.kind = kind;
        desc.joint_transform = tarquen_math::spatial::transform::PluckerTransform::from_pose(
            Eigen::Quaternionf::Identity(), offset);
        desc.inertia = unit_inertia();
        return LowScene::add_link(desc, "link" + std::to_string(links.links.size()));
    }

    /// A body on a translation joint and a ball joint; returns the body link.
    std::uint64_t add_free_body() {
        return add_link(add_link(0, rc::model::joint::kTranslation), rc::model::joint::kBall);
    }

    /// Returns the collider index.
    std::uint64_t add_collider(ColliderParent parent, const Shape& shape,
                               const Eigen::Vector3f& translation = Eigen::Vector3f::Zero(),
                               const Eigen::Quaternionf& rotation = Eigen::Quaternionf::Identity()) {
        rc::model::collider::Collider c;
        c.parent = parent;
        c.shape = shape;
        c.mask = {1, 1};
        c.margin = 0.01f;
        c.translation = translation;
        c.rotation = rotation;
        return LowScene::add_collider(c);
    }

    /// The compiled model with its broad phase and contact handling; the
    /// broad phase keeps its workspace when `keep_workspace`.
    rc::model::Model finish(bool keep_workspace = true) {
        rc::model::options::Options options;
        options.timestep = 0.002f;
        rc::model::Model model = rc::sim::build_model(std::move(builder), options);
        model.add_module(vorrik_utils::asset::AssetSet<rc::model::hfield::HField>{});
        if (!sdf_bounds.empty()) model.add_module(rc::model::asset::sdf::RuntimeSdfOctreeBounds{sdf_bounds});
        if (!hull_bounds.empty()) model.add_module(rc::model::asset::convex::RuntimeConvexHullIndex{hull_bounds});
        bp::impls::builder::install_broad_phase(model, {std::nullopt, {}, &links});
        rararerud_collision::builder::install_contact_handling(model, {});
        model.components_mut().get_mut<bp::impls::model::BroadPhaseModel>().report_flags.workspace = keep_workspace;
        return model;
    }
};

namespace scene = rararerud_hl::testing;

/// `world` compiled with the broad phase and contact plug-ins; the broad
/// phase keeps its workspace when `keep_workspace`.
inline rc::model::Model compiled_scene(scene::tsd::World world, bool keep_workspace = true) {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(bp::impls::builder::BroadphaseModelBuilder{});
    plugins.add(rararerud_collision::builder::ContactModelBuilder{});
    rc::model::Model model = scene::compile_world(std::move(world), std::move(plugins));
    model.components_mut().get_mut<bp::impls::model::BroadPhaseModel>().report_flags.workspace = keep_workspace;
    return model;
}

/// A body fixed in place and driven from outside, carrying `g`.
inline scene::tsd::multibody::Body mocap_body(const std::string& name, const Eigen::Vector3f& at,
                                               scene::tsd::multibody::geom::Geometry g) {
    return scene::body(scene::with_geom(scene::at(scene::link(name), at), std::move(g)), true);
}

/// A free body of unit mass carrying `g`.
inline scene::tsd::multibody::Body free_solid(const std::string& name, scene::tsd::multibody::geom::Geometry g) {
    return scene::free_body(scene::massive(scene::with_geom(scene::link(name), std::move(g)), 1.0f, Eigen::Vector3f::Ones()));
}

/// Replaces the model's broad-phase algorithm.
inline void use_algorithm(rc::model::Model& model, Algorithm algorithm) {
    namespace filter = bp::broad_phase::filter;
    auto& slot = model.components_mut().get_mut<bp::impls::model::BroadPhaseAlgorithm>().algorithm;
    if (algorithm == Algorithm::Grid) {
        slot = std::make_shared<bp::broad_phase::GridBroadPhase<filter::AllPairs>>(filter::AllPairs{});
    }
    if (algorithm == Algorithm::BruteForce) {
        slot = std::make_shared<bp::broad_phase::BruteForceBroadPhase<filter::AllPairs>>(filter::AllPairs{});
    }
}

/// Forward kinematics, then the broad phase and its report.
inline const rc::sim::StepGraph& broad_phase_graph() {
    static const rc::sim::StepGraph graph = [] {
        rc::sim::StepGraph g;
        g.add<rc::pipeline::forward::ForwardKinematic>({});
        bp::impls::builder::add_broad_phase_stages(g);
        g.compile();
        return g;
    }();
    return graph;
}

inline RaycastInfo info(const Eigen::Vector3f& origin, const Eigen::Vector3f& direction, float max_distance,
                        bool enable_inside_hit = false) {
    return {{origin, direction.normalized()}, max_distance, enable_inside_hit};
}

}  // namespace ray_test
