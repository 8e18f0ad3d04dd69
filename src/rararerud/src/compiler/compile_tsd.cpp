/*
 * Prepares the plugins before a world is compiled and attaches scene records to the resulting
 * model.
 */
#include "rararerud/compiler.hpp"
#include "rararerud/plugins/gaussian_splat.hpp"

#include <rararerud_hl/model/file_info.hpp>
#include <rararerud_hl/model/visual.hpp>

namespace rararerud::compiler {

// Empties the world's cloud catalogue, so validation uses the local `clouds`. The move into
// registration comes last because the check still needs them; a dangling reference throws before
// any plugin is registered.
rararerud_hl::tsd2model::PluginRegistry prepare_plugins(tarquen_scene_descriptor::World& world) {
    auto clouds = std::exchange(world.assets.gaussian_clouds, {});
    using plugins::gaussian_splat::builder::CompileGaussianSplats;
    if (auto failure = CompileGaussianSplats::validate_references(world.hierarchy, clouds)) {
        throw common_compiler::LoadError::compile(std::move(*failure));
    }
    rararerud_hl::tsd2model::PluginRegistry plugins;
    register_plugins(plugins, std::move(clouds));
    return plugins;
}

void add_scene_records(rararerud_core::model::Model& model, tarquen_scene_descriptor::visual::Visual visual,
                       std::optional<std::filesystem::path> source_path) {
    model.add_module(rararerud_hl::model::visual::Visuals{std::move(visual)});
    // Without a source path, the model gets no file record at all.
    if (source_path) model.add_module(rararerud_hl::model::FileInfo{std::move(*source_path)});
}

}  // namespace rararerud::compiler
