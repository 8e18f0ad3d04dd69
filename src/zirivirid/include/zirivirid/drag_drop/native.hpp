#pragma once

// Files and folders dropped on the window. A regular file with a scene-file
// extension ("xml", "usd", "urdf", "URDF", "usda", "usdc", "json", "tsdb",
// case-sensitive) is opened with `SpawnSceneFromFile`; a folder, and any
// other file (a device, a fifo or a dangling link too), is resolved for the
// file explorer as a `DropResolvedEvent`, which is logged. A dropped folder
// becomes the root of the editor's `FileExplorer` when there is one.
//
// Update: "zirivirid::drag_drop::native::handle_native_drop", then
// "zirivirid::drag_drop::native::update_file_explorer" and
// "zirivirid::drag_drop::native::log_drop_resolved_event".

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace zirivirid::drag_drop {

struct TreeDelta {
    std::filesystem::path root;
    std::uint32_t files = 0;
    std::uint32_t dirs = 0;
    friend bool operator==(const TreeDelta&, const TreeDelta&) = default;
};

/// A dropped item that was not opened as a scene.
struct DropResolvedEvent {
    std::optional<TreeDelta> tree_delta;
    std::string_view mount = "file://";
};

/// Whether the text after the last dot of the file name is a scene-file extension.
bool is_scene_file_name(const std::filesystem::path& path);

/// What a dropped path becomes: queues the scene command, or returns the event to write.
std::optional<DropResolvedEvent> resolve_drop(render_platform::app::World& world, const std::filesystem::path& path);

namespace native {

class NativeDragDropPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace native

}  // namespace zirivirid::drag_drop
