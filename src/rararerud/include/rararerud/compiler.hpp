#pragma once

// The one road from a scene-descriptor `World` to a compiled `Model`: the
// shipped compile plug-ins, asset loading, the compiler's run and the
// records the entry adds.

#include <common_compiler/error.hpp>
#include <common_compiler/error_in_file.hpp>
#include <rararerud_hl/compiler.hpp>

#include <filesystem>
#include <optional>
#include <utility>

namespace rararerud::compiler {

/// Registers the front end's and the other subsystems' compile plug-ins in
/// their table order; `clouds` goes to the Gaussian-splat plug-in.
void register_plugins(rararerud_hl::tsd2model::PluginRegistry& plugins,
                      std::map<std::string, tarquen_scene_descriptor::visual::GaussianCloudSpec> clouds);

/// Steps before the compiler runs: takes the cloud catalogue out of `world`,
/// checks the splats against it (throws `LoadError::Compile` with the
/// splat's message) and returns the registered table.
rararerud_hl::tsd2model::PluginRegistry prepare_plugins(tarquen_scene_descriptor::World& world);

/// Adds `Visuals` and, with a source path, `FileInfo`.
void add_scene_records(rararerud_core::model::Model& model, tarquen_scene_descriptor::visual::Visual visual,
                       std::optional<std::filesystem::path> source_path);

/// Compiles `world` with `loader`. Every failure is `LoadError::Compile`
/// holding the compile failure's text, led by the world's source file when
/// it has one.
template <rararerud_hl::tsd2model::LoadAsset Loader>
rararerud_core::model::Model compile_tsd(tarquen_scene_descriptor::World world, Loader loader) {
    const std::optional<std::filesystem::path> source_path = world.source_path;
    const auto compile = [&] {
        rararerud_hl::tsd2model::PluginRegistry plugins = prepare_plugins(world);
        tarquen_scene_descriptor::visual::Visual visual = world.visual;
        try {
            rararerud_core::model::Model model =
                rararerud_hl::tsd2model::Tsd2ModelCompiler<Loader>(std::move(world), std::move(loader),
                                                                   std::move(plugins))
                    .compile();
            add_scene_records(model, std::move(visual), source_path);
            return model;
        } catch (const rararerud_hl::tsd2model::CompileError& failure) {
            throw common_compiler::LoadError::compile(failure.what());
        }
    };
    return source_path ? common_compiler::naming_file(*source_path, compile) : compile();
}

}  // namespace rararerud::compiler
