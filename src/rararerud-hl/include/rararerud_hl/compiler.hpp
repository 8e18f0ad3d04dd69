#pragma once

// One compilation of one scene: assets are loaded, meshes cooked, primitive
// shapes fitted to meshes, then every compile plug-in is built into a fresh
// model with the default stage graphs.

#include "rararerud_hl/asset.hpp"
#include "rararerud_hl/asset_user.hpp"
#include "rararerud_hl/compile/progress.hpp"
#include "rararerud_hl/tsd2model.hpp"

#include <rararerud_core/model/model.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <concepts>
#include <utility>

namespace rararerud_hl::tsd2model {

/// An asset loader: consumed with the scene's asset catalogue, it yields the
/// loaded assets or throws a `vorrik_utils::Error`.
template <class L>
concept LoadAsset = requires(L loader, tarquen_scene_descriptor::AssetSpecs specs) {
    { std::move(loader).load_asset(std::move(specs)) } -> std::same_as<asset::AssetLoadOutput>;
};

/// Registers the compiler's own plug-ins.
void register_compiler_plugins(PluginRegistry& plugins);

/// The compile after asset loading: sends ("compile", 0.0), cooks the
/// meshes, fits primitives to meshes, makes the default model with the mesh
/// and height-field sets, registers the compiler's plug-ins beside
/// `plugins`, builds them all, adds the finished `Pipelines` and sends
/// ("compile", 1.0). Throws `CompileError`.
rararerud_core::model::Model compile_loaded(tarquen_scene_descriptor::World& world, asset::AssetLoadOutput loaded,
                                            PluginRegistry plugins, const compile::progress::ProgressReporter& progress);

/// The compiler of one scene with its loader, the plug-ins of the other
/// subsystems and an optional progress reporter.
template <LoadAsset Loader>
class Tsd2ModelCompiler {
public:
    Tsd2ModelCompiler(tarquen_scene_descriptor::World world, Loader loader, PluginRegistry plugins = {},
                      compile::progress::ProgressReporter progress = {})
        : world_(std::move(world)),
          plugins_(std::move(plugins)),
          progress_(std::move(progress)),
          loader_(std::move(loader)) {}

    /// Runs the whole compile, consuming the compiler. A loader failure is
    /// `AssetLoading` with the loader's text (a mesh file's followed by the
    /// geometry that uses the mesh); every other failure is the
    /// `CompileError` of the step that failed.
    rararerud_core::model::Model compile() && {
        asset::AssetLoadOutput loaded;
        try {
            loaded = std::move(loader_).load_asset(std::exchange(world_.assets, {}));
        } catch (const asset::MeshFileError& failure) {
            throw CompileError(CompileError::AssetLoading{asset::with_mesh_user(failure, world_.hierarchy)});
        } catch (const vorrik_utils::Error& failure) {
            throw CompileError(CompileError::AssetLoading{failure.what()});
        }
        return compile_loaded(world_, std::move(loaded), std::move(plugins_), progress_);
    }

private:
    tarquen_scene_descriptor::World world_;
    PluginRegistry plugins_;
    compile::progress::ProgressReporter progress_;
    Loader loader_;
};

}  // namespace rararerud_hl::tsd2model
