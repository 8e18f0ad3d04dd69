/*
 * Folds one included world into the top world. The included world is renamed and moved first, then
 * the option blocks are settled by the include's switches, assets the top world already holds are
 * dropped, and the rest goes to merge_or_discard. The caller passes the same AssetOrigins to
 * successive merges, which is how a clash can name the earlier file. The top world is changed step
 * by step and not rolled back, so after a throw it has to be discarded.
 */
#include "tsd_loader/merge.hpp"

#include <common_compiler/error.hpp>
#include <tarquen_scene_descriptor/tools/error.hpp>
#include <tarquen_scene_descriptor/tools/instance.hpp>
#include <tarquen_scene_descriptor/tools/same.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

namespace tsd_loader::merge {
namespace {

namespace tsd = tarquen_scene_descriptor;
using common_compiler::LoadError;

/// Calls `fn(catalog name, map)` for each named catalog of the assets.
template <class Assets, class Fn>
void for_each_catalog(Assets& assets, Fn&& fn) {
    fn("meshes", assets.meshes);
    fn("materials", assets.materials);
    fn("textures", assets.textures);
    fn("hfields", assets.hfields);
    fn("gaussian_clouds", assets.gaussian_clouds);
}

/// Calls `fn(catalog name, included map, top map)` for each named catalog.
template <class Fn>
void for_each_catalog_pair(tsd::assets::AssetSpecs& included, const tsd::assets::AssetSpecs& top, Fn&& fn) {
    // The catalog strings must match those of for_each_catalog: origins are recorded under those
    // and looked up under these, and a mismatch would leave the clash message without the earlier
    // file.
    fn("meshes", included.meshes, top.meshes);
    fn("materials", included.materials, top.materials);
    fn("textures", included.textures, top.textures);
    fn("hfields", included.hfields, top.hfields);
    fn("gaussian_clouds", included.gaussian_clouds, top.gaussian_clouds);
}

/// Drops from `included` the assets `top` already holds unchanged.
void share_assets(tsd::assets::AssetSpecs& included, const tsd::assets::AssetSpecs& top, const std::filesystem::path& file,
                  const AssetOrigins& origins) {
    for_each_catalog_pair(included, top, [&](std::string_view catalog, auto& items, const auto& kept) {
        for (auto it = items.begin(); it != items.end();) {
            const auto found = kept.find(it->first);
            if (found == kept.end()) {
                ++it;
            } else if (tsd::tools::same::same(found->second, it->second)) {
                // erase returns the next element, so the loop header must not advance the iterator
                // itself.
                it = items.erase(it);
            } else {
                throw LoadError::parse(fmt::format("Failed to merge tsd: {} asset `{}` of {} differs from the one of {}",
                                                   catalog, it->first, vorrik_utils::path::display(file),
                                                   vorrik_utils::path::display(origins.of(catalog, it->first))));
            }
        }
    });
}

}  // namespace

void AssetOrigins::record(const tsd::assets::AssetSpecs& assets, const std::filesystem::path& file) {
    for_each_catalog(assets, [&](std::string_view catalog, const auto& items) {
        // try_emplace keeps an existing entry, so an asset stays credited to the first file that
        // brought it.
        for (const auto& [name, item] : items) files_.try_emplace({std::string(catalog), name}, file);
    });
}

const std::filesystem::path& AssetOrigins::of(std::string_view catalog, const std::string& name) const {
    // Static because the function returns a reference; an asset never recorded yields this empty
    // path.
    static const std::filesystem::path unknown;
    const auto found = files_.find(std::pair<std::string, std::string>(catalog, name));
    return found == files_.end() ? unknown : found->second;
}

void merge_tsd(tsd::World included, tsd::World& top, const include::Include& include, AssetOrigins& origins) {
    // Entries composed by append carry a name; the one from root does not and is refused here.
    if (!include.name) throw LoadError::parse("included tsd must have name");
    tsd::instance::TsdInstance instance{std::move(included), std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    instance.suffix = "/" + *include.name;
    instance.transform = tsd::instance::RigidTransform{include.orientation, include.position};
    // The suffix and transform must be set before this call, which applies them to the world taken
    // back out below.
    instance.apply_options();
    tsd::World world = std::move(std::get<tsd::World>(instance.world));

    // These are plain overwrites: of several includes with a switch on, the last one merged wins.
    if (include.use_visual) top.visual = world.visual;
    if (include.use_compile_options) top.compile_options = world.compile_options;
    if (include.use_statistics) top.statistic = world.statistic;
    // Options the switch leaves off must not reach the top world, not even
    // the ones it leaves unset.
    if (include.use_simulate_option) {
        top.simulate_option = world.simulate_option;
    } else {
        world.simulate_option = top.simulate_option;
    }
    share_assets(world.assets, top.assets, include.path, origins);
    // The origins have to be noted before the world is moved into the merge below.
    origins.record(world.assets, include.path);
    try {
        top.merge_or_discard(std::move(world));
    } catch (const tsd::tools::WorldToolError& failure) {
        throw LoadError::parse(fmt::format("Failed to merge tsd: {}", failure.what()));
    }
}

}  // namespace tsd_loader::merge
