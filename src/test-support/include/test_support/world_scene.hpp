#pragma once

// Small scene-descriptor worlds written in a few lines, compiled through the
// model compiler and stepped through the compiled step graph.

#include <rararerud_hl/compiler.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <rararerud_hl/pipeline.hpp>

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/data/pipeline_data.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/model/model.hpp>
#include <rararerud_core/sim/world.hpp>
#include <tarquen_scene_descriptor/world.hpp>
#include <vorrik_utils/mem/object.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rararerud_hl::testing {

namespace tsd = tarquen_scene_descriptor;
using tsd::multibody::geom::ShapeType;
using tsd::multibody::JointType;

inline tsd::multibody::Link link(std::optional<std::string> name, std::vector<tsd::multibody::Link> children = {}) {
    tsd::multibody::Link out;
    out.name = std::move(name);
    out.children = std::move(children);
    return out;
}

inline tsd::multibody::Link at(tsd::multibody::Link out, const Eigen::Vector3f& translation,
                               const Eigen::Quaternionf& rotation = Eigen::Quaternionf::Identity()) {
    out.local_translation = translation;
    out.local_rotation = rotation;
    return out;
}

inline tsd::multibody::Joint joint(std::optional<std::string> name, JointType type = JointType::Revolute,
                                   const Eigen::Vector3f& axis = Eigen::Vector3f::UnitZ()) {
    tsd::multibody::Joint out;
    out.name = std::move(name);
    out.type_ = type;
    out.axis = axis;
    return out;
}

inline tsd::multibody::Link with_joint(tsd::multibody::Link out, std::optional<std::string> joint_name,
                                       JointType type = JointType::Revolute,
                                       const Eigen::Vector3f& axis = Eigen::Vector3f::UnitZ()) {
    out.joints.push_back(joint(std::move(joint_name), type, axis));
    return out;
}

inline tsd::multibody::geom::Geometry geom(ShapeType shape, std::array<float, 3> size,
                                           const Eigen::Vector3f& position = Eigen::Vector3f::Zero(),
                                           std::optional<std::string> name = std::nullopt) {
    tsd::multibody::geom::Geometry out;
    out.name = std::move(name);
    out.shape = shape;
    out.size = size;
    out.position = position;
    return out;
}

inline tsd::multibody::Link with_geom(tsd::multibody::Link out, tsd::multibody::geom::Geometry geometry) {
    out.geoms.push_back(std::move(geometry));
    return out;
}

inline tsd::multibody::Link with_sphere(tsd::multibody::Link out, std::optional<std::string> name, float radius = 0.1f) {
    return with_geom(std::move(out), geom(ShapeType::Sphere, {radius, 0.0f, 0.0f}, Eigen::Vector3f::Zero(), std::move(name)));
}

/// `out` with authored mass `mass`, centre of mass `centre` and principal moments `moments`.
inline tsd::multibody::Link massive(tsd::multibody::Link out, float mass, const Eigen::Vector3f& moments,
                                    const Eigen::Vector3f& centre = Eigen::Vector3f::Zero()) {
    out.inertial.mass = mass;
    out.inertial.pos = centre;
    out.inertial.diag_inertia = moments;
    return out;
}

inline tsd::multibody::Body body(tsd::multibody::Link base, bool mocap = false,
                                 std::optional<tsd::multibody::FreeJoint> free = std::nullopt) {
    return tsd::multibody::Body{std::move(base), mocap, std::move(free)};
}

inline tsd::multibody::Body free_body(tsd::multibody::Link base, std::optional<std::string> name = std::nullopt) {
    return body(std::move(base), false, tsd::multibody::FreeJoint{std::move(name), 0.0f, 0.0f});
}

/// A link of mass `mass` on a hinge about `axis`, its centre of mass at
/// `com`, with principal moments `moment` about it.
inline tsd::multibody::Link hinged(const std::string& joint_name, const Eigen::Vector3f& axis, float mass,
                                   const Eigen::Vector3f& com, float moment) {
    auto out = with_joint(link(joint_name + "_link"), joint_name, JointType::Revolute, axis);
    out.inertial.mass = mass;
    out.inertial.pos = com;
    out.inertial.diag_inertia = Eigen::Vector3f::Constant(moment);
    return out;
}

/// A world holding `bodies`, with a 2 ms time step.
inline tsd::World world_of(std::vector<tsd::multibody::Body> bodies) {
    tsd::World out;
    out.hierarchy.bodies = std::move(bodies);
    out.simulate_option.timestep = 0.002f;
    return out;
}

/// `world` compiled without assets, with `plugins` beside the compiler's own.
inline rararerud_core::model::Model compile_world(tsd::World world, tsd2model::PluginRegistry plugins = {}) {
    return tsd2model::compile_loaded(world, {}, std::move(plugins), {});
}

/// The first low-level collider of the geometry named `name` in `compiled`.
inline std::uint64_t geometry_collider(const rararerud_core::model::Model& compiled, const std::string& name) {
    const auto& apparent = compiled.components().get<model::apparent::ApparentModel>();
    return apparent.geom_low_maps.at(apparent.geometry_names.at(name)).first_collider;
}

/// One world of a compiled model, started by `make_data` and stepped
/// through the model's own step graph with the solver back end `backend`.
struct CompiledWorld {
    using SolverBackend = rararerud_core::algorithm::impulse_method::SolverBackend;

    explicit CompiledWorld(rararerud_core::model::Model compiled,
                           SolverBackend solver_backend = rararerud_core::algorithm::impulse_method::solver_backend_from_env())
        : model(std::move(compiled)),
          world(model, model.components().get<pipeline::Pipelines>().step),
          scratch(rararerud_core::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model)),
          backend(solver_backend) {
        world.state = data::make_data(model);
    }

    /// Runs the model's forward-kinematics graph on the current DOF state.
    void forward() {
        model.components().get<pipeline::Pipelines>().forward_kinematic.run({model, world.state, *scratch});
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) world.step(*scratch, 0, backend);
    }
    rararerud_core::data::kinematics::DofKinematics& dofs() {
        return world.state.components.get_mut<rararerud_core::data::kinematics::DofKinematics>();
    }
    /// The low-level link that ends the link named `name` (a free body's ball link).
    std::uint64_t low_link(std::string_view name) const {
        return *model::viewer::SceneTreeViewer(model).get_link_by_name(name).last_low_link();
    }
    /// The first low-level collider of the geometry named `name`.
    std::uint64_t collider(const std::string& name) const { return geometry_collider(model, name); }
    /// World position of low-level link `link`.
    Eigen::Vector3f position(std::uint64_t link) const {
        return world.state.components.get<rararerud_core::data::kinematics::GlobalTransforms>().transforms.at(link).translation;
    }
    /// Gives the free body ending at ball link `link` the linear velocity `v` and angular velocity `w`.
    void set_velocity(std::uint64_t link, const Eigen::Vector3f& v, const Eigen::Vector3f& w = Eigen::Vector3f::Zero()) {
        const auto& joints = model.components().get<rararerud_core::model::scene::LowPhyScene>().joints.joints;
        auto& vel = dofs().vel;
        for (int k = 0; k < 3; ++k) {
            vel.at(joints.at(link - 2).dof_vel_index + k) = v[k];
            vel.at(joints.at(link - 1).dof_vel_index + k) = w[k];
        }
    }
    /// Linear velocity of the free body ending at ball link `link`.
    Eigen::Vector3f velocity(std::uint64_t link) {
        const auto& joints = model.components().get<rararerud_core::model::scene::LowPhyScene>().joints.joints;
        const std::uint64_t i = joints.at(link - 2).dof_vel_index;
        return {dofs().vel.at(i), dofs().vel.at(i + 1), dofs().vel.at(i + 2)};
    }

    rararerud_core::model::Model model;
    rararerud_core::sim::World world;
    vorrik_utils::mem::Guard<rararerud_core::data::PipelineData> scratch;
    SolverBackend backend;
};

}  // namespace rararerud_hl::testing
