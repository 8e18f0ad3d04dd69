/*
 * Turns files and folders dropped on the primary window into scene loads or file explorer changes.
 * On each update the first system walks the window's events and hands every dropped path to
 * `resolve_drop`. A scene file leads to a queued load and sends no event, while a folder or an
 * unsupported file comes back as a `DropResolvedEvent`. Two systems ordered after the first read
 * those events: one points the explorer at a dropped folder, the other logs the result.
 */
#include <zirivirid/drag_drop/native.hpp>

#include <zirivirid/command/scene_commands.hpp>

#include <tarquen_editor/files/file_explorer.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/event.hpp>
#include <render_platform/window/window_plugin.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <array>

namespace zirivirid::drag_drop {

namespace fs = std::filesystem;
namespace rp = render_platform::app;

namespace {

constexpr std::string_view kLogTarget = "zirivirid::drag_drop::native";
// Compared with exact case, which is why `URDF` has its own entry: `arm.URDF` is accepted but
// `arm.XML` is not. The array size must grow with the list.
constexpr std::array<std::string_view, 8> kSceneExtensions{"xml", "usd", "urdf", "URDF", "usda", "usdc", "json", "tsdb"};

std::string debug_path(const fs::path& path) { return vorrik_utils::format::quoted(path.string()); }

}  // namespace

bool is_scene_file_name(const fs::path& path) {
    // `fs::path::extension` counts ".json" as a stem: that name has no extension.
    const std::string name = path.filename().string();
    // Only the part after the last dot counts: `arm.v2.json` gives `json`. A name without a dot,
    // or with its only dot in front, is refused.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    for (const std::string_view scene : kSceneExtensions)
        if (extension == scene) return true;
    return false;
}

// An empty result means the drop was dealt with by queueing a load; an event means there is
// something to tell the explorer and the log.
std::optional<DropResolvedEvent> resolve_drop(rp::World& world, const fs::path& path) {
    vorrik_log::info(kLogTarget, "[NativeDragDrop] Native drop: {}", debug_path(path));
    // The overload with an error code keeps an unreadable or missing path from throwing. Its
    // status is neither folder nor regular file, so the path ends in the warning below.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) {
        vorrik_log::info(kLogTarget, "[NativeDragDrop] Directory dropped, updating file explorer");
        // The counts are files, then folders. The non-zero folder count is what makes
        // `update_file_explorer` accept the event.
        return DropResolvedEvent{TreeDelta{path, 0, 1}};
    }
    // Only a regular file is opened: a device, a fifo or a dangling link never is.
    if (fs::is_regular_file(status) && is_scene_file_name(path)) {
        vorrik_log::info(kLogTarget, "[NativeDragDrop] Loading single scene file: {}", debug_path(path));
        // A dropped file carries no options, so the load runs with default settings.
        world.commands().queue(command::SpawnSceneFromFile{path.string(), io::SceneLoadingSettings{}});
        return std::nullopt;
    }
    vorrik_log::warn(kLogTarget, "[NativeDragDrop] Unsupported file type: {}", debug_path(path));
    // One file and no folder: the explorer skips this event, and it is only logged.
    return DropResolvedEvent{TreeDelta{path, 1, 0}};
}

namespace {

void update_file_explorer(rp::EventReader<DropResolvedEvent> events,
                          std::optional<rp::ResMut<tarquen_editor::files::FileExplorer>> explorer) {
    for (const DropResolvedEvent& event : events.read()) {
        // Without the editor's explorer the drops are only logged.
        if (!explorer) continue;
        // Only a dropped folder becomes the explorer's root.
        if (!event.tree_delta || event.tree_delta->dirs == 0 || event.tree_delta->root.empty()) continue;
        const fs::path& root = event.tree_delta->root;
        // A result that tests true means failure here, so the error branch comes first.
        if ((*explorer)->set_directory(root)) {
            vorrik_log::error(kLogTarget, "[NativeDragDrop] Failed to set FileExplorer directory: {}", debug_path(root));
        } else {
            vorrik_log::info(kLogTarget, "[NativeDragDrop] FileExplorer switched to: {}", debug_path(root));
        }
    }
}

}  // namespace

namespace native {

void NativeDragDropPlugin::build(rp::App& app) {
    // Registers the event storage that the first system sends into and the other two read from.
    app.add_event<DropResolvedEvent>();
    // Takes the whole world because `resolve_drop` queues commands on it and the event storage is
    // written directly. Without a primary window there is nothing to read.
    app.add_systems(rp::Update{}, rp::system("zirivirid::drag_drop::native::handle_native_drop", [](rp::World& world) {
                        const auto* primary = world.get_resource<render_platform::window::PrimaryWindow>();
                        if (primary == nullptr) return;
                        for (const render_platform::window::WindowEvent& event : primary->window().events()) {
                            const auto* dropped = std::get_if<render_platform::window::FileDropped>(&event);
                            if (dropped == nullptr) continue;
                            if (std::optional<DropResolvedEvent> resolved = resolve_drop(world, dropped->path))
                                world.resource_mut<rp::Events<DropResolvedEvent>>()->send(std::move(*resolved));
                        }
                    }));
    // The order is tied to the first system by its name string, so renaming that system means
    // changing both `after` calls. Running later lets a drop reach the explorer in the same
    // update.
    app.add_systems(rp::Update{}, rp::system("zirivirid::drag_drop::native::update_file_explorer", update_file_explorer)
                                      .after("zirivirid::drag_drop::native::handle_native_drop"));
    app.add_systems(rp::Update{}, rp::system("zirivirid::drag_drop::native::log_drop_resolved_event",
                                             [](rp::EventReader<DropResolvedEvent> events) {
                                                 for (const DropResolvedEvent& event : events.read()) {
                                                     // For a dropped folder `/data/robots` this reads
                                                     // `root=/data/robots, files=0, dirs=1`. An event
                                                     // without a delta stays empty and is printed as
                                                     // such.
                                                     const std::optional<std::string> delta =
                                                         event.tree_delta ? std::optional(fmt::format("root={}, files={}, dirs={}",
                                                                                                      event.tree_delta->root.string(),
                                                                                                      event.tree_delta->files,
                                                                                                      event.tree_delta->dirs))
                                                                          : std::nullopt;
                                                     vorrik_log::info(kLogTarget, "[NativeDragDrop] Resolved: mount={}, tree_delta={}", event.mount,
                                                                      vorrik_utils::format::optional(delta, vorrik_utils::format::quoted));
                                                 }
                                             })
                                      .after("zirivirid::drag_drop::native::handle_native_drop"));
}

}  // namespace native

}  // namespace zirivirid::drag_drop
