/*
 * Installs the asset server over a file reader and applies its finished loads in `First`.
 */
#include <render_platform/app/asset_plugin.hpp>

namespace render_platform::app {

void AssetPlugin::build(App& app) {
    app.insert_resource(AssetServer(std::make_shared<FileAssetReader>(file_path), unapproved_path_mode));
    app.add_systems(First{}, system("render_platform::app::apply_asset_loads", [](World& world) {
                        // A copy, so no reference into the world is held while applying changes
                        // it.
                        const AssetServer server = world.resource<AssetServer>();
                        server.apply_completed(world);
                    }));
}

}  // namespace render_platform::app
