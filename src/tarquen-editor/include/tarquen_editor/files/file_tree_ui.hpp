#pragma once

#include <tarquen_editor/files/file_explorer.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace tarquen_editor::files::FileExplorerPanel {

/// One row of the tree, as wide as the region and 20 points high, framed
/// while selected or hovered; true when it was clicked.
bool selectable_row(bool selected, const std::string& text);

/// Draws `node` and its expanded descendants. A click on a directory row
/// expands or collapses it; the path returned is that of a directory
/// double-clicked or a file clicked in this frame.
std::optional<std::filesystem::path> show_file_tree(FileTree& node,
                                                    const std::optional<std::filesystem::path>& selected_file,
                                                    const ExtensionFilters& filters);

}  // namespace tarquen_editor::files::FileExplorerPanel
