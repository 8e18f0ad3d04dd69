#pragma once

// Scene files as `World` assets: the shared scene loader run on the asset
// server's workers, its includes read from the scene file's own source
// inside the same load, so they become dependencies of the world.

#include <rararerud/loader.hpp>
#include <render_platform/app/asset_server.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <common_compiler/file_source.hpp>

#include <filesystem>
#include <future>
#include <string_view>
#include <variant>

namespace zirivirid::io::tsd {

inline constexpr std::string_view kLogTarget = "zirivirid::io::tsd";

/// The kind of a scene file by its last extension, compared exactly; the
/// whole path for an unrecognised one.
std::variant<rararerud::loader::SceneFormat, std::filesystem::path> scene_kind(const render_platform::app::AssetPath& path);

/// The shared loader's file source during one scene-file load.
class ContextLoader final : public common_compiler::AsyncLoad2Buf {
public:
    ContextLoader(render_platform::app::LoadContext& load_context, render_platform::app::AssetServer asset_server)
        : load_context_(&load_context), asset_server_(std::move(asset_server)) {}

    std::future<common_compiler::Bytes> try_load_async(const std::filesystem::path& path) const override;
    std::future<bool> exists(const std::filesystem::path& path) const override;

private:
    render_platform::app::LoadContext* load_context_;
    render_platform::app::AssetServer asset_server_;
};

/// Keeps no copy of the server: the server holds its loaders, and a copy
/// held there would keep the server from ever closing. Each load reads
/// through its context's server.
class TsdWorldLoader final : public render_platform::app::AssetLoader<tarquen_scene_descriptor::World> {
public:
    std::vector<std::string> extensions() const override { return {"xml", "urdf", "usd", "usda", "usdc", "json", "tsdb"}; }
    tarquen_scene_descriptor::World load(render_platform::app::Reader& reader,
                                         render_platform::app::LoadContext& context) const override;
};

}  // namespace zirivirid::io::tsd
