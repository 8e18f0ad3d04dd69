#pragma once

// Models stepped through the default stage graph, for the step tests.

#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/low_data_builder.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/graph/compute_graph.hpp"
#include "rararerud_core/graph/step_context.hpp"
#include "rararerud_core/model/builtin_plugins.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene_builder.hpp"
#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/pipeline/constraints/joint/damping.hpp"
#include "rararerud_core/pipeline/constraints/joint/spring.hpp"
#include "rararerud_core/pipeline/constraints/plugin.hpp"
#include "rararerud_core/pipeline/default_pipeline.hpp"
#include "rararerud_core/pipeline/explicit_force.hpp"
#include "rararerud_core/pipeline/implicit_damping_force.hpp"
#include "rararerud_core/pipeline/plugin_set.hpp"

#include <Eigen/Geometry>

#include <optional>
#include <utility>
#include <vector>

namespace step_test {

namespace rc = rararerud_core;
using rc::model::scene_builder::LowLinkDesc;
using rc::model::scene_builder::LowPhySceneBuilder;
using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;
using tarquen_math::spatial::transform::PluckerTransform;

using ConstraintPluginSet =
    rc::pipeline::plugin_set::GenericPluginSet<rc::pipeline::constraints::plugin::ConstraintPlugin>;
using DampingPluginSet =
    rc::pipeline::plugin_set::GenericPluginSet<rc::pipeline::implicit_damping_force::ImplicitDampingForcePlugin>;
using Graph = rc::graph::ComputeGraph<rc::graph::StepContext>;

/// Mass m with its centre at `com` (link frame) and diagonal rotational
/// inertia `inertia_com` about the centre.
inline RigidBodyInertia body(float m, const Eigen::Vector3f& com,
                             const Eigen::Vector3f& inertia_com = Eigen::Vector3f::Zero()) {
    const Eigen::Matrix3f about_origin = Eigen::Matrix3f(inertia_com.asDiagonal()) +
                                         m * (com.squaredNorm() * Eigen::Matrix3f::Identity() - com * com.transpose());
    return {tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(about_origin), m, m * com};
}

inline PluckerTransform at(const Eigen::Vector3f& position) {
    return PluckerTransform::from_pose(Eigen::Quaternionf::Identity(), position);
}

inline LowLinkDesc link(std::uint64_t parent, std::uint8_t kind, const PluckerTransform& tree,
                        std::optional<RigidBodyInertia> inertia,
                        const Eigen::Vector3f& axis = Eigen::Vector3f::UnitY()) {
    LowLinkDesc desc;
    desc.parent = parent;
    desc.kind = kind;
    desc.joint_transform = tree;
    desc.inertia = inertia;
    desc.axis = axis;
    return desc;
}

/// Adds a floating base: a virtual translation link, then the body on a ball
/// joint. Returns the body link.
inline std::uint64_t add_free_body(LowPhySceneBuilder& builder, const RigidBodyInertia& inertia) {
    const std::uint64_t base =
        builder.add_link(link(0, rc::model::joint::kTranslation, PluckerTransform::identity(), std::nullopt));
    return builder.add_link(link(base, rc::model::joint::kBall, PluckerTransform::identity(), inertia));
}

/// A pendulum swinging about y from the world origin (or from `parent`'s
/// frame at `pivot`): a point mass m at distance l below the pivot.
inline std::uint64_t add_pendulum(LowPhySceneBuilder& builder, float m, float l, std::uint64_t parent = 0,
                                  const Eigen::Vector3f& pivot = Eigen::Vector3f::Zero()) {
    return builder.add_link(
        link(parent, rc::model::joint::kHinge, at(pivot), body(m, Eigen::Vector3f(0.0f, 0.0f, -l))));
}

inline rc::model::options::Options default_options(float dt = 0.01f) {
    rc::model::options::Options options;
    options.gravity = Eigen::Vector3f(0.0f, 0.0f, -9.81f);
    options.timestep = dt;
    options.relaxation = 1.0f;
    options.max_iterations = 100;
    options.solver_tolerance = 1e-8f;
    return options;
}

struct Plugins {
    ConstraintPluginSet constraints;
    DampingPluginSet damping;
};

/// The built scene, its side components, the options, the report switch and
/// the plug-in sets (the joint spring and damping plug-ins always).
inline rc::model::Model make_model(LowPhySceneBuilder builder, const rc::model::options::Options& options,
                                   std::uint8_t report = 0, Plugins plugins = {}) {
    builder.compute_articulations();
    builder.compute_dof_to_link();
    rc::model::scene_builder::BuiltScene built = std::move(builder).finish();
    rc::model::Model model = rc::model::Model::make_default();
    model.add_module(std::move(built.scene));
    model.add_module(std::move(built.link_inertias));
    model.add_module(std::move(built.joint_armatures));
    model.add_module(std::move(built.joint_friction_losses));
    model.add_module(options);
    model.add_module(rc::pipeline::constraints::ConstraintsReportModel{report});
    model.add_module(std::move(plugins.constraints));
    rc::pipeline::explicit_force::ExplicitForcePluginSet explicit_set;
    explicit_set.add(rc::pipeline::constraints::joint::spring::BuildJointSpringForces{});
    model.add_module(std::move(explicit_set));
    plugins.damping.add(rc::pipeline::constraints::joint::damping::BuildJointDamping{});
    model.add_module(std::move(plugins.damping));
    return model;
}

/// The built scene with its side components, the options and the core's
/// built-in plug-ins (friction loss, limits, springs, damping).
inline rc::model::Model make_builtin_model(LowPhySceneBuilder builder, const rc::model::options::Options& options) {
    builder.compute_articulations();
    builder.compute_dof_to_link();
    rc::model::scene_builder::BuiltScene built = std::move(builder).finish();
    rc::model::Model model = rc::model::Model::make_default();
    model.add_module(std::move(built.scene));
    model.add_module(std::move(built.link_inertias));
    model.add_module(std::move(built.joint_armatures));
    model.add_module(std::move(built.joint_friction_losses));
    model.add_module(options);
    if (!model.components().contains<ConstraintPluginSet>()) rc::model::install_builtin_plugins(model);
    return model;
}

/// One world of a model, stepped through the default graph.
struct World {
    rc::model::Model model;
    rc::data::InstanceState state;
    rc::data::PipelineData pipeline;
    Graph graph;

    explicit World(rc::model::Model m) : model(std::move(m)), state(rc::data::LowDataBuilder::build(model)) {
        rc::pipeline::add_default_stages(graph);
        graph.compile();
    }

    rc::graph::StepContext ctx() { return {model, state, pipeline}; }
    void step() { graph.run(ctx()); }

    rc::data::kinematics::DofKinematics& dofs() {
        return state.components.get_mut<rc::data::kinematics::DofKinematics>();
    }
    const rc::model::scene::LowPhyScene& scene() const {
        return model.components().get<rc::model::scene::LowPhyScene>();
    }
    rc::pipeline::constraints::ConstraintData& system_data() {
        return pipeline.entries.get_mut<rc::pipeline::constraints::ConstraintData>();
    }
};

}  // namespace step_test

namespace step_test {


/// Unites the articulations of each link pair into one island.
class UniteLinks final
    : public rc::pipeline::plugin_set::Plugin<UniteLinks, rc::pipeline::constraints::plugin::ConstraintPlugin> {
public:
    explicit UniteLinks(std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs) : pairs_(std::move(pairs)) {}
    bool is_active(const rc::model::Model&) const override { return true; }
    void build_constraint_island(rc::pipeline::constraints::island::UnionContext& ctx) const override {
        for (const auto& [a, b] : pairs_) ctx.unite_two_link_constraint(a, b);
    }

private:
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs_;
};


}  // namespace step_test
