#pragma once

// The asset plug-in: the `AssetServer` resource, whose default source reads
// files below `file_path`, and the application of finished loads in `First`.
// Asset types and loaders are registered with `init_asset<T>` and
// `register_asset_loader` after it. The server reads no per-asset metadata
// files and processes nothing.

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_server.hpp>
#include <render_platform/app/assets.hpp>

#include <filesystem>
#include <utility>

namespace render_platform::app {

class AssetPlugin final : public Plugin {
public:
    std::filesystem::path file_path = "assets";
    UnapprovedPathMode unapproved_path_mode = UnapprovedPathMode::Forbid;

    void build(App& app) override;
};

/// Tracks the store's dropped handles and writes its events (the `Last` step).
template <class T>
void track_assets(ResMut<Assets<T>> assets, ResMut<Events<AssetEvent<T>>> events, std::optional<Res<AssetServer>> server) {
    assets.bypass_change_detection().track(events.write(), [&](const UntypedAssetId& id) {
        if (server) (*server)->forget(id);
    });
}

/// The store of T, its events and its tracking; known to the asset server
/// when the asset plug-in is there. Registering twice changes nothing.
template <class T>
void init_asset(App& app) {
    World& world = app.world();
    if (world.contains_resource<Assets<T>>()) return;
    world.insert_resource(Assets<T>{});
    app.add_event<AssetEvent<T>>();
    app.add_event<AssetLoadFailedEvent<T>>();
    if (const AssetServer* server = world.get_resource<AssetServer>()) server->register_asset(world.resource<Assets<T>>());
    app.add_systems(Last{}, system("render_platform::app::track_assets", &track_assets<T>));
}

template <class L>
void register_asset_loader(App& app, L loader) {
    app.world().resource<AssetServer>().register_loader(std::move(loader));
}

}  // namespace render_platform::app
