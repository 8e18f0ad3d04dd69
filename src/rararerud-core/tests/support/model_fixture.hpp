#pragma once

// Link trees built through the scene builder, models holding them and the
// worlds stepped with them, shared by the dynamics, constraint and step tests.

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene_builder.hpp"
#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/pipeline/constraints/plugin.hpp"
#include "rararerud_core/pipeline/implicit_damping_force.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"
#include "rararerud_core/sim/build_model.hpp"
#include "rararerud_core/sim/world.hpp"

#include <Eigen/Geometry>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace test_support {

namespace rc = rararerud_core;
using rc::model::scene_builder::LowLinkDesc;
using rc::model::scene_builder::LowPhySceneBuilder;
using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;
using tarquen_math::spatial::transform::PluckerTransform;

using ConstraintPluginSet =
    rc::pipeline::plugin_set::GenericPluginSet<rc::pipeline::constraints::plugin::ConstraintPlugin>;
using DampingPluginSet =
    rc::pipeline::plugin_set::GenericPluginSet<rc::pipeline::implicit_damping_force::ImplicitDampingForcePlugin>;

/// A body of mass m whose centre of mass sits at `com` in the link frame,
/// with rotational inertia `inertia_com` (diagonal) about the centre of mass.
inline RigidBodyInertia body(float m, const Eigen::Vector3f& com,
                             const Eigen::Vector3f& inertia_com = Eigen::Vector3f::Zero()) {
    const Eigen::Matrix3f about_origin =
        Eigen::Matrix3f(inertia_com.asDiagonal()) +
        m * (com.squaredNorm() * Eigen::Matrix3f::Identity() - com * com.transpose());
    return {tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(about_origin), m, m * com};
}

/// The tree transform of a child whose joint frame sits at `position` with
/// orientation `orientation` in the parent's frame.
inline PluckerTransform at(const Eigen::Vector3f& position,
                           const Eigen::Quaternionf& orientation = Eigen::Quaternionf::Identity()) {
    return PluckerTransform::from_pose(orientation, position);
}

inline LowLinkDesc link(std::uint64_t parent, std::uint8_t kind, const PluckerTransform& tree,
                        std::optional<RigidBodyInertia> inertia, const Eigen::Vector3f& axis = Eigen::Vector3f::UnitZ()) {
    LowLinkDesc desc;
    desc.parent = parent;
    desc.kind = kind;
    desc.joint_transform = tree;
    desc.inertia = inertia;
    desc.axis = axis;
    return desc;
}

inline LowLinkDesc hinge(std::uint64_t parent, const PluckerTransform& tree, std::optional<RigidBodyInertia> inertia,
                         const Eigen::Vector3f& axis = Eigen::Vector3f::UnitZ()) {
    return link(parent, rc::model::joint::kHinge, tree, inertia, axis);
}

/// Adds a floating base (virtual translation link, then the body on a ball
/// joint); returns the body link's index.
inline std::uint64_t add_free_body(LowPhySceneBuilder& builder, const RigidBodyInertia& inertia) {
    const std::uint64_t base =
        builder.add_link(link(0, rc::model::joint::kTranslation, PluckerTransform::identity(), std::nullopt));
    return builder.add_link(link(base, rc::model::joint::kBall, PluckerTransform::identity(), inertia));
}

/// Gravity along −z and the time step `dt`.
inline rc::model::options::Options base_options(float dt = 0.01f) {
    rc::model::options::Options options;
    options.gravity = Eigen::Vector3f(0.0f, 0.0f, -9.81f);
    options.timestep = dt;
    return options;
}

/// `base_options` with the solver settings of the stepping tests.
inline rc::model::options::Options step_options(float dt = 0.01f) {
    rc::model::options::Options options = base_options(dt);
    options.relaxation = 1.0f;
    options.max_iterations = 100;
    options.solver_tolerance = 1e-8f;
    return options;
}

/// A default model (with the built-in plug-ins) holding the built scene and
/// the options.
inline rc::model::Model make_model(LowPhySceneBuilder builder,
                                   const rc::model::options::Options& options = base_options()) {
    return rc::sim::build_model(std::move(builder), options);
}

/// One world of a model it owns, stepped through the default stage graph
/// with a step scratch of its own, so that tests can read the scratch
/// entries after a step or run single stages through `ctx()`.
struct World {
    rc::model::Model model;
    rc::sim::World world;
    rc::data::InstanceState& state;
    rc::data::PipelineData pipeline;

    explicit World(rc::model::Model m) : model(std::move(m)), world(model), state(world.state) {}
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    rc::graph::StepContext ctx() { return {model, state, pipeline}; }
    void step() { world.step(pipeline); }

    const rc::model::scene::LowPhyScene& scene() const {
        return model.components().get<rc::model::scene::LowPhyScene>();
    }
    rc::data::kinematics::DofKinematics& dofs() {
        return state.components.get_mut<rc::data::kinematics::DofKinematics>();
    }
    const std::vector<PluckerTransform>& globals() {
        return state.components.get<rc::data::kinematics::GlobalTransforms>().transforms;
    }
    rc::pipeline::constraints::ConstraintData& system_data() {
        return pipeline.entries.get_mut<rc::pipeline::constraints::ConstraintData>();
    }
};

/// The world position of the link frame's origin and its orientation.
inline Eigen::Vector3f position_of(const PluckerTransform& g) { return g.translation; }
inline Eigen::Matrix3f orientation_of(const PluckerTransform& g) { return g.rotation.transpose(); }

}  // namespace test_support
