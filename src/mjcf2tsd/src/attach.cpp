/*
 * Loads the models that a scene refers to and produces the worlds that attach elements insert.
 * compile_attach_models comes first: it compiles each referenced file through compile_from_buf and
 * stores the world by name. compile_attach then looks a model up in that map, takes a copy or the
 * part under one body, and prefixes its names. The shared include checker travels into each nested
 * compile, and its stack limits the depth.
 */
#include "mjcf2tsd/attach.hpp"

#include "mjcf2tsd/compile.hpp"

#include <common_compiler/error.hpp>
#include <tarquen_scene_descriptor/tools/error.hpp>
#include <tarquen_scene_descriptor/tools/name.hpp>
#include <tarquen_scene_descriptor/tools/sub_world.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

namespace mjcf2tsd {
namespace {

namespace tsd = tarquen_scene_descriptor;
namespace fs = std::filesystem;
using common_compiler::LoadError;
using vorrik_utils::path::normalize_path;

/// One `<model>` asset: its name and its compiled world.
std::pair<std::string, tsd::World> compile_model(const mjcf::Model& model, const WorldContext& context) {
    // The file is relative to the referring file: "arm/arm.xml" in "scenes/main.xml" loads
    // "scenes/arm/arm.xml". An absolute path replaces the folder, and without a parent folder the
    // path is used as written.
    fs::path path(model.file);
    if (context.source_path && context.source_path->has_parent_path()) {
        path = normalize_path(context.source_path->parent_path() / path);
    }
    // Checked before loading, so a chain of models that keeps referring onwards ends in an error
    // instead of endless recursion.
    if (context.include_checker.stack().size() >= kMaxAttachDepth) {
        throw LoadError::compile(fmt::format("attached models nested deeper than {} files at {}", kMaxAttachDepth,
                                             path.string()));
    }
    common_compiler::Bytes bytes;
    try {
        // get() blocks until the bytes have arrived and rethrows a failure of the load here.
        bytes = context.loader.try_load_async(path).get();
    } catch (const vorrik_utils::path::PathError& failure) {
        throw LoadError(LoadError::IoError{failure});
    }
    // Only a view: bytes must stay alive until the compile below is done.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    tsd::World world = compile_from_buf(text, path, context.loader, &context.include_checker);
    // The attached file's asset paths are relative to its own folder.
    const fs::path directory = path.parent_path();
    for (fs::path* asset : world.assets.iter_path_mut()) *asset = normalize_path(directory / *asset);
    // The name must be taken before world is moved into the result. An explicit model name wins
    // over the one in the file.
    std::string name = model.name.value_or(world.name);
    return {std::move(name), std::move(world)};
}

}  // namespace

AttachModels compile_attach_models(const std::vector<mjcf::Asset>& sections, const WorldContext& context) {
    AttachModels out;
    for (const mjcf::Asset& section : sections) {
        for (const mjcf::Model& model : section.model) {
            auto [name, world] = compile_model(model, context);
            // A later model with the same name replaces the earlier one.
            out.insert_or_assign(std::move(name), std::move(world));
        }
    }
    return out;
}

tsd::World compile_attach(const mjcf::Attach& attach, const AttachModels& models) {
    const auto found = models.find(attach.model);
    if (found == models.end()) throw LoadError::compile(fmt::format("Attach model '{}' not found in assets", attach.model));
    // The map stays untouched and out is an independent world, so one model can be attached many
    // times with different prefixes.
    tsd::World out;
    if (attach.body) {
        try {
            out = tsd::tools::sub_world::gen_sub_world(found->second, *attach.body);
        } catch (const tsd::tools::WorldToolError& failure) {
            throw LoadError::compile(failure.what());
        }
    } else {
        out = found->second;
    }
    // Prefixing comes after the sub-world is cut out, so attach.body is matched against the
    // model's own, unprefixed names.
    tsd::tools::name::modify_name_with_kind(out, tsd::tools::name::NameKind::Prefix, attach.prefix, false);
    return out;
}

}  // namespace mjcf2tsd
