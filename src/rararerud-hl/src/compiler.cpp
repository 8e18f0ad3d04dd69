/*
 * Drives a compile from loaded assets to a finished model. Meshes are cooked first, then
 * primitives are fitted to them in the world itself, and only then do the plugins run, so they see
 * the fitted sizes. The plugins share one context holding the artifacts, the model, the pipeline
 * builder and the world.
 */
#include "rararerud_hl/compiler.hpp"

#include "rararerud_hl/compile/indexes.hpp"
#include "rararerud_hl/compile/linktree/keyframes.hpp"
#include "rararerud_hl/compile/linktree/linktree.hpp"
#include "rararerud_hl/compile/mesh2prim.hpp"
#include "rararerud_hl/compile/options.hpp"
#include "rararerud_hl/compile/worldbound.hpp"
#include "rararerud_hl/cook_mesh_assets.hpp"
#include "rararerud_hl/pipeline.hpp"

namespace rararerud_hl::tsd2model {

void register_compiler_plugins(PluginRegistry& plugins) {
    plugins.add(compile::options::CompileSolverOptions{});
    plugins.add(compile::linktree::CompileLinkTree{});
    plugins.add(compile::CompileRuntimeConvexHullIndex{});
    plugins.add(compile::CompileRuntimeSdfOctreeBounds{});
    plugins.add(compile::worldbound::CompileWorldBound{});
    plugins.add(compile::linktree::CompileKeyFrames{});
}

rararerud_core::model::Model compile_loaded(tarquen_scene_descriptor::World& world, asset::AssetLoadOutput loaded,
                                            PluginRegistry plugins, const compile::progress::ProgressReporter& progress) {
    progress.send_progress({"compile", 0.0f});
    CookedMeshAssets cooked = cook_mesh_assets(std::move(loaded), world, progress);
    // Has to run before the meshes are moved into the model below, and it changes the caller's
    // world.
    compile::mesh2prim::obtain_primitive_geom_from_mesh(world.hierarchy, cooked.meshes);

    rararerud_core::model::Model model = rararerud_core::model::Model::make_default();
    model.add_module(std::move(cooked.meshes));
    model.add_module(std::move(cooked.hfields));
    pipeline::PipelineBuilder pipelines;
    register_compiler_plugins(plugins);
    {
        BuildContext context{std::move(cooked.artifacts), model, pipelines, world};
        build_plugins(std::move(plugins), context);
    }
    // The builder is emptied only after every plugin has run, since plugins reach it through the
    // context.
    model.add_module(std::move(pipelines).finish());
    // Not sent when a step above throws, so a failed compile never reports 1.
    progress.send_progress({"compile", 1.0f});
    return model;
}

}  // namespace rararerud_hl::tsd2model
