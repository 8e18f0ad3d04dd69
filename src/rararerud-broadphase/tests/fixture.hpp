#pragma once

// Scenes for the broad-phase tests: links, free bodies, mocap bodies and
// colliders added through the scene builder, with the user-facing link tree
// (one apparent link per low-level link, one geometry per collider) kept
// alongside; and worlds stepped through forward kinematics and the two
// broad-phase stages.

#include "rararerud_broadphase/impls/builder.hpp"
#include "rararerud_broadphase/impls/data.hpp"
#include "rararerud_broadphase/impls/plugin.hpp"

#include "test_support/low_scene.hpp"

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/low_data_builder.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/graph/compute_graph.hpp"
#include "rararerud_core/sim/build_model.hpp"
#include "rararerud_core/model/hfield.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene_builder.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "vorrik_utils/asset.hpp"
#include "vorrik_utils/error.hpp"

#include <Eigen/Geometry>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace bp_test {

namespace rc = rararerud_core;
namespace bp = rararerud_broadphase;
using rc::model::collider::Collider;
using rc::model::collider::ColliderParent;
using rc::model::collider::Shape;
using tarquen_math::spatial::transform::PluckerTransform;

inline Shape sphere(float r) { return {Shape::Sphere{r}}; }
inline Shape cuboid(float x, float y, float z) { return {Shape::Cuboid{Eigen::Vector3f(x, y, z)}}; }
inline Shape plane() { return {Shape::InfinitePlane{}}; }

struct ColliderDesc {
    Shape shape = sphere(0.1f);
    std::array<std::uint32_t, 2> mask{1, 1};
    float margin = 0.0f;
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
};

/// A scene under construction with its apparent link tree.
struct SceneMaker : rararerud_hl::testing::LowScene {
    bp::impls::builder::BroadPhaseSceneOptions options;

    explicit SceneMaker(std::uint64_t up_axis = 2) : LowScene(up_axis) { builder.add_phys_material({}); }

    /// A link on `parent` with a hinge (virtual without inertia), named `name`.
    std::uint64_t add_link(std::uint64_t parent, const std::string& name, bool is_virtual = false,
                           std::uint8_t kind = rc::model::joint::kHinge) {
        rc::model::scene_builder::LowLinkDesc desc;
        desc.parent = parent;
        desc.kind = kind;
        if (!is_virtual) desc.inertia = unit_inertia();
        return LowScene::add_link(desc, name);
    }

    /// A virtual translation link, then the body on a ball joint; returns the body link.
    std::uint64_t add_free_body(const std::string& name) {
        const std::uint64_t base = add_link(0, name + "_base", true, rc::model::joint::kTranslation);
        return add_link(base, name, false, rc::model::joint::kBall);
    }

    std::uint64_t add_mocap(const Eigen::Vector3f& position = Eigen::Vector3f::Zero()) {
        return LowScene::add_mocap(position);
    }

    /// Adds a collider and its geometry; returns the collider index.
    std::uint64_t add_collider(ColliderParent parent, const ColliderDesc& d = {}) {
        Collider c;
        c.parent = parent;
        c.shape = d.shape;
        c.mask = d.mask;
        c.margin = d.margin;
        c.translation = d.translation;
        c.rotation = d.rotation;
        return LowScene::add_collider(c);
    }
    std::uint64_t add_collider(std::uint64_t link, const ColliderDesc& d = {}) {
        return add_collider(ColliderParent::link(link), d);
    }

    /// Options a world can be stepped with.
    static rc::model::options::Options step_options() {
        rc::model::options::Options o;
        o.timestep = 0.002f;
        return o;
    }

    /// The scene without the broad phase: scene parts, height fields, options.
    rc::model::Model finish_without_broad_phase(rc::model::options::Options model_options = step_options()) {
        rc::model::Model model = rc::sim::build_model(std::move(builder), model_options);
        model.add_module(vorrik_utils::asset::AssetSet<rc::model::hfield::HField>{});
        return model;
    }

    rc::model::Model finish(rc::model::options::Options model_options = step_options()) {
        rc::model::Model model = finish_without_broad_phase(model_options);
        options.links = &links;
        bp::impls::builder::install_broad_phase(model, options);
        return model;
    }
};

/// Forward kinematics and the two broad-phase stages.
inline rc::graph::ComputeGraph<rc::graph::StepContext> broad_phase_graph() {
    rc::graph::ComputeGraph<rc::graph::StepContext> graph;
    graph.add<rc::pipeline::forward::ForwardKinematic>({});
    bp::impls::builder::add_broad_phase_stages(graph);
    graph.compile();
    return graph;
}

inline bp::impls::model::BroadPhaseModel& broad_model(rc::model::Model& model) {
    return model.components_mut().get_mut<bp::impls::model::BroadPhaseModel>();
}

/// One world of a model with its own step scratch.
struct World {
    rc::model::Model& model;
    rc::data::InstanceState state;

    explicit World(rc::model::Model& m) : model(m), state(rc::data::LowDataBuilder::build(model)) {}

    /// One step on this thread's scratch, which `scratch` keeps for inspection.
    void step(rc::data::PipelineData& scratch) {
        static const auto graph = broad_phase_graph();
        graph.run({model, state, scratch});
    }

    std::vector<float>& dof_pos() { return state.components.get_mut<rc::data::kinematics::DofKinematics>().pos; }
    std::vector<PluckerTransform>& transforms() {
        return state.components.get_mut<rc::data::kinematics::GlobalTransforms>().transforms;
    }
};

/// The step scratch's pairs as a sorted list.
inline std::vector<rc::utils::OrderedPair> sorted_pairs(const rc::data::PipelineData& scratch) {
    std::vector<rc::utils::OrderedPair> pairs = scratch.entries.get<bp::impls::data::BroadPhasePairs>().pairs;
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace bp_test
