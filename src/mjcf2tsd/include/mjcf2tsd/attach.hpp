#pragma once

// `<model>` assets compiled into worlds of their own, and `<attach>`
// elements grafting a prefixed copy of one into the body tree.

#include "mjcf2tsd/orientation.hpp"

#include <common_compiler/file_source.hpp>
#include <common_compiler/include_guard.hpp>
#include <mjcf/model/asset/asset.hpp>
#include <mjcf/model/attach.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mjcf2tsd {

/// The compiled `<model>` assets of one file, by asset name.
using AttachModels = std::map<std::string, tarquen_scene_descriptor::World>;

/// What one model compile reads of its caller.
struct WorldContext {
    const CompileOptions& options;
    const common_compiler::AsyncLoad2Buf& loader;
    /// Holds every file whose compile is running, so a `<model>` chain
    /// leading back to one of them is refused as an include cycle.
    common_compiler::CycleIncludeChecker& include_checker;
    const std::optional<std::filesystem::path>& source_path;
};

/// Models attached inside one another nested deeper than this are refused:
/// each level is a nested compile on the stack.
inline constexpr std::size_t kMaxAttachDepth = 32;

/// Each `<model>` file loaded and compiled through the whole road, its
/// asset paths rebased onto the including file's base. Throws
/// `common_compiler::LoadError`.
AttachModels compile_attach_models(const std::vector<mjcf::Asset>& sections, const WorldContext& context);

/// The world an `<attach>` grafts: the model, or its sub-tree at `body`,
/// every name and reference prefixed. Throws `common_compiler::LoadError`
/// (`Compile`).
tarquen_scene_descriptor::World compile_attach(const mjcf::Attach& attach, const AttachModels& models);

}  // namespace mjcf2tsd
