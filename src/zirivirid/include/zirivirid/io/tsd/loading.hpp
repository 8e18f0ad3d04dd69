#pragma once

// Scene-file loading: one load at a time, its state kept in `TsdLoadingTask`
// and advanced once per frame, from the scene file to its referenced files to
// `SpawnSceneFromAssetReadyTsd`, or to one failure naming a path.

#include <zirivirid/io/scene_loading_settings.hpp>
#include <zirivirid/io/tsd/binary_requests.hpp>

#include <rararerud/asset/bufs.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_server.hpp>
#include <render_platform/app/event.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/app/world.hpp>
#include <tarquen_scene_descriptor/world.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace zirivirid::io::tsd {

/// Starts loading `path` ("source://path", or a bare path); dropped with a
/// log line while another load runs.
struct LoadTsdFromFileCmd {
    std::filesystem::path path;
    SceneLoadingSettings settings;

    void apply(render_platform::app::World& world);
};

struct AwaitingWorld {
    render_platform::app::Handle<tarquen_scene_descriptor::World> handle;
};
struct AwaitingFiles {
    std::unique_ptr<tarquen_scene_descriptor::World> world;
    BinaryRequests batch;
};
struct LoadSucceeded {
    std::unique_ptr<tarquen_scene_descriptor::World> world;
    rararerud::asset::BufMap files;
};
struct LoadFailed {
    std::map<std::filesystem::path, BinaryLoadError> failed;
};
struct Finished {
    std::variant<LoadSucceeded, LoadFailed> outcome;
};
/// Held only while the loading system works on the status.
struct Taken {};
using TsdLoadTaskStatus = std::variant<AwaitingWorld, AwaitingFiles, Finished, Taken>;

/// Exists exactly while a load runs.
struct TsdLoadingTask {
    render_platform::app::AssetSourceId source;
    TsdLoadTaskStatus status;
    SceneLoadingSettings settings;
    std::optional<std::filesystem::path> path;
};

/// Ends the task as failed when its scene file fails to load.
void check_tsd_load_failed(render_platform::app::EventReader<render_platform::app::AssetLoadFailedEvent<tarquen_scene_descriptor::World>> failures,
                           render_platform::app::ResMut<TsdLoadingTask> task);
/// Moves the task one state on.
void on_tsd_world_loading(render_platform::app::World& world);

/// `SceneLoadingState`, the world and binary asset types with their
/// loaders, and the two loading systems.
class TsdLoaderPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace zirivirid::io::tsd
