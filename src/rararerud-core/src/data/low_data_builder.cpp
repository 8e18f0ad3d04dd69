/*
 * Builds a fresh instance state for a model by sizing each component from its scene. Components
 * are grouped by what they are counted in: links, velocity dofs or limits. Those supplied by the
 * model's modules come last, after the built-in ones have been inserted.
 */
#include "rararerud_core/data/low_data_builder.hpp"

#include "rararerud_core/data/dynamics.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/constraints/joint/frictionloss_data.hpp"
#include "rararerud_core/pipeline/constraints/joint/limit_data.hpp"

#include "tarquen_math/spatial/spatial_vec.hpp"
#include "tarquen_math/spatial/transform.hpp"

namespace rararerud_core::data {

InstanceState LowDataBuilder::build(const model::Model& model) {
    using tarquen_math::spatial::spatial_vec::ForceVector;
    using tarquen_math::spatial::spatial_vec::MotionVector;
    using tarquen_math::spatial::transform::PluckerTransform;
    namespace joint_data = pipeline::constraints::joint;

    const auto& scene = model.components().get<model::scene::LowPhyScene>();
    const std::size_t num_links = scene.links.size();
    const std::size_t nv = scene.num_dof_vel;

    InstanceState state;
    auto& set = state.components;
    // This list also holds the mocap poses, so it can be longer than the per-link lists below.
    set.insert(kinematics::GlobalTransforms(scene));
    set.insert(kinematics::LinkKinematics{std::vector<PluckerTransform>(num_links),
                                          std::vector<MotionVector>(num_links),
                                          std::vector<MotionVector>(num_links)});
    std::vector<float> vel = kinematics::DofKinematics::get_init_dof_vel(scene.joints);
    // Sized from vel before vel is moved away in the next statement; the order of these lines
    // matters.
    std::vector<float> acc(vel.size(), 0.0f);
    set.insert(kinematics::DofKinematics{kinematics::DofKinematics::get_init_dof_pos(scene.joints), std::move(vel),
                                         std::move(acc)});
    // Link forces are counted per link, while the two float lists are counted per velocity dof.
    // The flag starts false and is raised by add_external_force.
    set.insert(dynamics::DynamicsData{std::vector<ForceVector>(num_links), std::vector<float>(nv, 0.0f),
                                      std::vector<float>(nv, 0.0f), false});
    // Friction loss gets a slot for every velocity dof, whereas limits get slots only for the
    // entries present in the scene's two limit lists.
    set.insert(joint_data::frictionloss::FrictionLossLambdas{std::vector<joint_data::LambdaSlot>(nv)});
    set.insert(joint_data::limit::JointLimitData{
        std::vector<joint_data::LambdaSlot>(scene.dof_constraints.dof_limits.size()),
        std::vector<joint_data::LambdaSlot>(scene.dof_constraints.spherical_limits.size())});

    // Each module hands over boxed components whose concrete type is not known here, hence the
    // separate insertion call.
    model.components().for_each([&](const plugin::Module& module) {
        for (auto& component : module.on_require_data_plugins()) set.insert_boxed(std::move(component));
    });
    return state;
}

}  // namespace rararerud_core::data
