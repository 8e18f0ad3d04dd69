#pragma once

// The panel titled "Files": the editor's file explorer under a ".." row. A
// clicked directory is entered; a clicked file is opened as a new scene.

#include <tarquen_editor/files/file_explorer.hpp>
#include <tarquen_editor/view/view.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/commands.hpp>

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace zirivirid::ui::file_browser {

inline constexpr std::string_view kLogTarget = "tarquen_editor::panels";

/// The failure of a pending refresh that was logged last (a resource). The
/// refresh is retried every frame; a retry failing the same way is not
/// logged again, so an unreadable directory gives one line, not sixty a
/// second. Forgotten once the tree is drawn again.
struct RefreshFailureNote {
    std::optional<std::error_code> logged;
};

class Files final : public tarquen_editor::view::View {
public:
    static constexpr std::string_view kIdentity = "vorrik::files";
    static constexpr std::string_view kTitle = "Files";

    /// The add-panel entry "Files" (one instance) and the failure note.
    void on_register(render_platform::app::App& app) const override;
    /// The explorer's panel body; the scene loads it asks for start in the
    /// same frame. Without a `FileExplorer`: "File explorer unavailable".
    void draw(tarquen_editor::view::ViewContext& context) const override;
};

/// The directory one level up from `directory`, made absolute first; a root
/// stays itself.
std::filesystem::path parent_directory(const std::filesystem::path& directory);

/// The panel body over `explorer`: the ".." row, a pending refresh, then
/// the tree; a clicked file is stored as the selected file and queued on
/// `commands` as a scene to load.
void show(tarquen_editor::files::FileExplorer& explorer, RefreshFailureNote& note,
          render_platform::app::Commands& commands);

}  // namespace zirivirid::ui::file_browser
