/*
 * Turns a scene builder into a model: the scene's derived tables are computed, the builder is
 * finished, and its parts are added as separate modules, with the options after them.
 */
#include "rararerud_core/sim/build_model.hpp"

#include <utility>

namespace rararerud_core::sim {

void add_scene(model::Model& model, model::scene_builder::LowPhySceneBuilder builder) {
    // Both computations have to precede finish, which is handed the builder as an rvalue.
    builder.compute_articulations();
    builder.compute_dof_to_link();
    model::scene_builder::BuiltScene built = std::move(builder).finish();
    model.add_module(std::move(built.scene));
    model.add_module(std::move(built.link_inertias));
    model.add_module(std::move(built.joint_armatures));
    model.add_module(std::move(built.joint_friction_losses));
    model.add_module(std::move(built.phys_materials));
}

model::Model build_model(model::scene_builder::LowPhySceneBuilder builder, const model::options::Options& options) {
    model::Model model = model::Model::make_default();
    add_scene(model, std::move(builder));
    model.add_module(options);
    return model;
}

}  // namespace rararerud_core::sim
