/*
 * Turns MJCF text held in memory into a World: the bytes are parsed, asset paths are resolved
 * against the directory of the source, and the model then goes to compile_mujoco. One loader and
 * one cycle checker serve both the parse and the later compile. A ParseError from the first two
 * steps leaves as a LoadError.
 */
#include "mjcf2tsd/compile.hpp"
#include "mjcf2tsd/driver.hpp"

#include <common_compiler/error.hpp>
#include <mjcf/error.hpp>
#include <mjcf/parse.hpp>
#include <mjcf/post_parse.hpp>
#include <vorrik_log/log.hpp>

#include <fmt/format.h>

namespace mjcf2tsd {
namespace {

using common_compiler::LoadError;
constexpr std::string_view kTarget = "mjcf2tsd::compile";

}  // namespace

tarquen_scene_descriptor::World compile_from_buf(std::string_view bytes,
                                                 const std::optional<std::filesystem::path>& source_path,
                                                 const common_compiler::AsyncLoad2Buf& loader,
                                                 common_compiler::CycleIncludeChecker* include_checker) {
    common_compiler::CycleIncludeChecker own_checker;
    // A caller's checker carries over the chain of files already entered; with null, a fresh one
    // lives for this call only.
    common_compiler::CycleIncludeChecker& checker = include_checker != nullptr ? *include_checker : own_checker;
    mjcf::Mujoco model;
    try {
        model = mjcf::from_buf_async(bytes, source_path, loader, &checker);
        std::filesystem::path directory;
        if (source_path) {
            // A bare root such as "/" has no directory to resolve against. With no source path at
            // all, the directory stays empty.
            if (!source_path->has_relative_path()) {
                throw LoadError::parse(fmt::format("Path has no parent: {}", source_path->string()));
            }
            directory = source_path->parent_path();
        }
        mjcf::post_parse::resolve_asset_paths(model, directory, loader);
    } catch (const mjcf::ParseError& failure) {
        throw LoadError::parse(failure.what());
    }
    // The short form: the whole model can be large.
    vorrik_log::debug(kTarget, "Start compile_mujoco {}", model.model.value_or(""));
    // Read here because the model is moved into compile_mujoco below.
    const CompileOptions options = mjcf::compile_options(model.merged_compiler());
    // The parse has left the file; its attached models compile below.
    std::optional<common_compiler::IncludeGuard> compiling;
    // The guard lives until the function returns, so it spans the whole of compile_mujoco.
    if (source_path) {
        try {
            compiling.emplace(checker.enter(*source_path));
        } catch (const common_compiler::CycleIncludeErr& failure) {
            throw LoadError(LoadError::CycleInclude{failure});
        }
    }
    tarquen_scene_descriptor::World world =
        compile_mujoco(std::move(model), {options, loader, checker, source_path});
    vorrik_log::debug(kTarget, "Finished compile_mujoco {}", world.name);
    return world;
}

}  // namespace mjcf2tsd
