/*
 * Draws a file tree as indented rows and returns the path the user picked in this frame, if there
 * is one. Opening and closing folders changes the tree in place, while the pick travels back up
 * through the recursive calls.
 */
#include <tarquen_editor/files/file_tree_ui.hpp>

#include <tarquen_editor/style/icons.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

#include <imgui.h>

namespace tarquen_editor::files::FileExplorerPanel {

namespace fs = std::filesystem;

bool selectable_row(bool selected, const std::string& text) {
    return ImGui::Selectable(style::gui_text(text), selected, 0, ImVec2(ImGui::GetContentRegionAvail().x, 20.0f));
}

std::optional<fs::path> show_file_tree(FileTree& node, const std::optional<fs::path>& selected_file,
                                       const ExtensionFilters& filters) {
    const bool selected = selected_file && *selected_file == node.path;
    const std::string name = entry_name(node.path);
    std::error_code ignored;
    bool activated = false;
    // Keyed by path, so files with the same name in different folders keep separate widget state.
    ImGui::PushID(node.path.c_str());
    if (fs::is_directory(node.path, ignored)) {
        const char* mark = node.children ? "\xE2\x9E\x96" : "\xE2\x9E\x95";
        if (selectable_row(selected, fmt::format("{} \xF0\x9F\x93\x82 {}", mark, name))) {
            if (!node.children) {
                // On failure `children` stays unset: the folder remains closed and another click
                // tries again.
                if (const std::error_code error = node.expand(filters)) {
                    vorrik_log::error("tarquen_editor::panels", "Failed to toggle expand: {}",
                                      vorrik_utils::path::os_error_text(error));
                }
            } else {
                // Drops the whole subtree, so reopening reads the disk afresh with its subfolders
                // closed.
                node.children.reset();
            }
        }
        // A folder is picked by a double click, as a single click toggles it; a file is picked by
        // one click. The hover test refers to the row just drawn.
        activated = ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    } else {
        activated = selectable_row(selected, fmt::format("\xF0\x9F\x93\x84 {}", name));
    }
    std::optional<fs::path> chosen;
    if (node.children) {
        ImGui::Indent();
        ImGui::PushID("child_indent");
        for (FileTree& child : *node.children) {
            chosen = show_file_tree(child, selected_file, filters);
            // Ends the loop but not the function, because the indent and both ids still have to be
            // popped.
            if (chosen) break;
        }
        ImGui::PopID();
        ImGui::Unindent();
    }
    ImGui::PopID();
    if (chosen) return chosen;
    if (activated) return node.path;
    return std::nullopt;
}

}  // namespace tarquen_editor::files::FileExplorerPanel
