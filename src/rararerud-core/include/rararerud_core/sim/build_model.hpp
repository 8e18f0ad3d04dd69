#pragma once

// From a scene builder holding every link to a model ready to step: the
// finished scene, its side tables and the options in a default model.

#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene_builder.hpp"

namespace rararerud_core::sim {

/// Groups the builder's links into articulations, fills its DOF-to-link
/// table, and adds the finished scene and its side tables to `model`.
void add_scene(model::Model& model, model::scene_builder::LowPhySceneBuilder builder);

/// A default model (with the built-in plug-ins) holding the finished scene of
/// `builder` and `options`.
model::Model build_model(model::scene_builder::LowPhySceneBuilder builder, const model::options::Options& options);

}  // namespace rararerud_core::sim
